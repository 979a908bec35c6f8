# Shell labels on US Letter: 2 columns of 20 labels of 79.5 x 12.7 mm (1/2 inch), 12.7 mm
# between the columns and free at the top and bottom; the side margins split what is left of
# 215.9 mm. Worked out to fill the sheet, not one maker's measures. A seal must be at most
# 79.5 x 12.7 mm to fit (set w and h in the data file's print settings, e.g. w 79 and h 12).
paper letter
seal
origin 22.1 12.7        # the top-left cell's top-left corner, from the sheet's top-left corner
pitch 92.2 12.7         # from one cell to the next: across, down
cell 79.5 12.7
columns 2
rows 20
