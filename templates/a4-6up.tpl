# Card sheet on A4: 2 columns of 3 cells of 105 x 99 mm, edge to edge (210 / 2 by 297 / 3, the
# sheet divided evenly, not one maker's measures). For A4 sheets cut or pre-cut into six such
# pieces. Each cell takes one card of any case kind (102 x 95 mm at most), centred.
paper a4
card
origin 0 0
pitch 105 99
cell 105 99
columns 2
rows 3
