# gnuplot -e "data='tabulated_laws.dat'; out='tabulated_laws.png'" tabulated_laws.gp
# data: index 0 the table, index 1 the laws (docs/plots/tabulated_laws.cc).
set terminal pngcairo size 900,560 font ",11"
set output out
set title "One table, eight laws (KxTabulatedFunction); a repeated x = 6 is a jump"
set xlabel "x"
set ylabel "y"
set key outside right
set grid
set yrange [0:5]
plot data index 1 u 1:2 w l lw 1.5 t "LinLin", \
     data index 1 u 1:3 w l lw 1.5 t "LogLog", \
     data index 1 u 1:4 w l lw 1.5 t "Histogram", \
     data index 1 u 1:5 w l lw 1.5 t "CubicNatural", \
     data index 1 u 1:6 w l lw 1.5 t "CubicNotAKnot", \
     data index 1 u 1:7 w l lw 1.5 t "Pchip", \
     data index 1 u 1:8 w l lw 1.5 t "Steffen", \
     data index 1 u 1:9 w l lw 1.5 lc rgb "#a0522d" t "Makima", \
     data index 0 u 1:2 w p pt 7 ps 1.2 lc rgb "black" t "table"
