# Card sheet on A4: 2 columns of 3 cells of 105 x 99 mm, edge to edge. Each cell takes one card
# of any case kind (102 x 95 mm at most), centred.
paper a4

card
origin 0 0
pitch 105 99
cell 105 99
columns 2
rows 3
