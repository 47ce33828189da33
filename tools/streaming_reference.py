#!/usr/bin/env python3
"""Exact figures of the streaming benchmark's tally, for the agreement table of
bench/README.md: the scores of bench/streaming.cc's Score(i), i < n, summed as
exact rationals (every double is one), and the mean, variance, VOV and SHIFT
formed from the exact central sums, then rounded once to double.
Usage: streaming_reference.py N   (N = 10^6 takes about 7 s)."""
import struct, sys
from fractions import Fraction
M=(1<<64)-1
def score(i):
    z=(i*0x9e3779b97f4a7c15+1)&M
    z=((z^(z>>30))*0xbf58476d1ce4e5b9)&M
    z=((z^(z>>27))*0x94d049bb133111eb)&M
    z^=z>>31
    u=(float(z>>11)+0.5)*2.0**-53
    return 0.0 if u<0.7 else 1.0/((u-0.7)/0.3*0.999+0.001)
n=int(sys.argv[1])
S=[Fraction(0)]*5
for i in range(n):
    x=score(i)
    if x!=0:
        f=Fraction(x); p=f
        for k in range(1,5):
            S[k]+=p; p*=f
m=S[1]/n
d2=S[2]-S[1]**2/n
d3=S[3]-3*S[1]*S[2]/n+2*S[1]**3/n**2
d4=S[4]-4*S[1]*S[3]/n+6*S[1]**2*S[2]/n**2-3*S[1]**4/n**3
var=d2/(n-1); vov=d4/d2**2-Fraction(1,n); shift=d3/(2*var*n)
print("%.17g %.17g %.17g %.17g"%(float(m),float(var),float(vov),float(shift)))
