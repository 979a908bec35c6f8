paper a4
seal
origin 0 0
cell 10 10
pitch .00000001 1
columns 1
rows 1
card
origin 0 0
cell 100 10
columns 1
rows 1
