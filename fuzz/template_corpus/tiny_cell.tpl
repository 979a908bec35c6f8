paper a4
card
origin 0 0
cell .00000001 1
columns 1
rows 1
seal
origin 0 2
cell 100 10
columns 1
rows 1
