paper a4
card
origin 200 287
cell 10 10
columns 1
rows 1
# the edge
