# gnuplot -e "data='adaptive_calls.dat'; out='adaptive_calls.png'" adaptive_calls.gp
# data: one block per integrand (bench_integration_adaptive --plot), rows
# tol, Kx calls, Kx error, QAGS calls, QAGS error, Boost calls, Boost error,
# KxDoubleExponentialIntegration calls, error.
set terminal pngcairo size 1000,760 font ",10"
set output out
set multiplot layout 2,2 title "Integrand calls against achieved error, relative tolerances 1e-1 ... 1e-14"
set logscale xy
set format y "10^{%L}"
set xlabel "calls"
set ylabel "|error|"
set yrange [1e-17:1]
set grid
set key top right
set datafile missing "nan"
titles = "'x^{-1/2} log(1/x) on [0,1]' 'peak 4^{-5}/((x-{/Symbol p}/4)^2+16^{-5})' 'cos(64 sin x) on [0,{/Symbol p}]' 'sech^2 + sech^4 + sech^6 peaks'"
do for [i=0:3] {
  set title word(titles, i + 1)
  plot data index i u 2:3 w lp pt 7 ps 0.7 lw 2 t "KxAdaptiveIntegration 7/15", \
       data index i u 4:5 w lp pt 5 ps 0.7 t "GSL QAGS", \
       data index i u 6:7 w lp pt 9 ps 0.7 t "Boost gauss\\_kronrod 15", \
       data index i u 8:9 w lp pt 11 ps 0.7 lw 2 t "KxDoubleExponentialIntegration"
}
unset multiplot
