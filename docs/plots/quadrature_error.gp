# gnuplot -e "data='quadrature_error.dat'; out='quadrature_error.png'" quadrature_error.gp
set terminal pngcairo size 800,520 font ",11"
set output out
set title "Absolute error of the Gaussian rules on smooth integrands\n(computed nodes and weights; the floor is the rounding of the sum)"
set xlabel "order n"
set ylabel "|error|"
set logscale y
set format y "10^{%L}"
set yrange [1e-17:10]
set key outside right
set grid
set datafile missing "nan"
plot data u 1:2 w lp pt 7 ps 0.6 t "Legendre, e^x on [-1,1]", \
     data u 1:3 w lp pt 5 ps 0.6 t "Chebyshev, e^x on [-1,1]", \
     data u 1:4 w lp pt 9 ps 0.6 t "Hermite, e^{-x^2} cos x", \
     data u 1:5 w lp pt 11 ps 0.6 t "Laguerre, e^{-x} cos x", \
     data u 1:6 w lp pt 13 ps 0.6 t "Jacobi(1/2,1/2), e^x"
