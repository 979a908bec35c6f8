paper a4
card
origin 0 0
cell 105 99
columns 2
rows 3
seal
origin 10 40
cell 80 12
columns 1
rows 2
