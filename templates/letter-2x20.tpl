# Shell labels on US Letter: 2 columns of 20 labels of 79.5 x 12.7 mm, 12.7 mm between the
# columns, 12.7 mm free at the top and bottom. A seal must be at most 79.5 x 12.7 mm to fit
# (set w and h in the data file's print settings, for example w 79 and h 12).
# Check these measures against your own sheet: makers differ by a millimetre or two.
paper letter

seal
origin 22.1 12.7        # the top-left cell's top-left corner, from the sheet's top-left corner
pitch 92.2 12.7         # from one cell to the next: across, down
cell 79.5 12.7
columns 2
rows 20
