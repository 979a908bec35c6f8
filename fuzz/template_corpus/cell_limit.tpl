paper 2000 2000
seal
origin 0 0
cell 1 1
columns 20
rows 20
seal
origin 0 20
cell 1 1
columns 20
rows 20
seal
origin 0 40
cell 1 1
columns 20
rows 30
