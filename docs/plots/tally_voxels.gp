# gnuplot -e "data='tally_voxels.dat'; out='tally_voxels.png'" tally_voxels.gp
# Columns: x, y (voxel centres), R, VOV of every voxel of the tour's mesh tally;
# "nan" marks a voxel with fewer than two scoring histories.
set terminal pngcairo size 1000,420 font ",10"
set output out
set multiplot layout 1,2 title "Mesh tally of a toy slab (pencil beam at x = 0, y = 0; 400000 histories)"
set xlabel "depth x (mean free paths)"
set ylabel "y"
set xrange [0:10]
set yrange [-5:5]
set size ratio -1
set logscale cb
set format cb "%g"
set palette rgbformulae 33,13,10
set title "relative error R per voxel"
plot data u 1:2:3 with image notitle
set title "variance of the variance VOV per voxel"
plot data u 1:2:4 with image notitle
unset multiplot
