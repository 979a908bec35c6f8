paper 100 200
card
origin 0 0
cell 100 100
columns 1
rows 1
seal
origin 10 110
pitch 80 12.5
cell 80 12
columns 1
rows 3