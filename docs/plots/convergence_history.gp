# gnuplot -e "data='convergence_history.dat'; out='convergence_history.png'" convergence_history.gp
# Columns of the history table: i, events, mean, var, sd, r, vov, fom, shift, e, r2eff, r2int.
set terminal pngcairo size 900,640 font ",10"
set output out
set multiplot layout 2,2 title "Convergence history of the tour's Monte Carlo example (16 points)"
set key off
set grid
set xlabel "events"
set format x "%.0s%c"
set title "mean"
plot data skip 1 u 2:3 w lp pt 7 ps 0.6
set title "relative error r (dashed: 1/sqrt(N) from the first point)"
stats data skip 1 u 2:6 every ::0::0 nooutput
n1 = STATS_max_x
r1 = STATS_max_y
set logscale xy
set format y "%g"
plot data skip 1 u 2:6 w lp pt 7 ps 0.6, r1 * sqrt(n1 / x) w l dt 2
set title "variance of the variance (VOV)"
plot data skip 1 u 2:7 w lp pt 7 ps 0.6
unset logscale
set title "figure of merit per event (FOM = 1 / (r^2 N), EventCount clock)"
set format y "%.3f"
plot data skip 1 u 2:8 w lp pt 7 ps 0.6
unset multiplot
