"""Prints everything an independent reader (xlrd with formatting) sees of a workbook's
sheets that the program can set, one fact a line, so that two files can be compared
line by line: per sheet its name, frozen panes, selection, column widths and formats,
merged areas, and every cell with its value and its whole format (font name, size,
bold, italic, colour; fill; horizontal alignment; number format; the four borders).
Texts are hex of their Windows-1252 bytes, colours RRGGBB (- for none)."""
import sys

import xlrd


def rgb(book, index):
    colour = book.colour_map.get(index)
    return "-" if colour is None else "%02X%02X%02X" % colour


def xf_text(book, index):
    xf = book.xf_list[index]
    font = book.font_list[xf.font_index]
    fill = xf.background.pattern_colour_index if xf.background.fill_pattern else None
    b = xf.border
    borders = " ".join(
        "%d/%s" % (style, rgb(book, colour) if style else "-")
        for style, colour in (
            (b.left_line_style, b.left_colour_index),
            (b.top_line_style, b.top_colour_index),
            (b.bottom_line_style, b.bottom_colour_index),
            (b.right_line_style, b.right_colour_index),
        ))
    return "font=%s/%g/%d/%d/%s fill=%s align=%d format=%s borders=%s" % (
        font.name.encode("cp1252").hex(), font.height / 20.0, font.bold, font.italic,
        rgb(book, font.colour_index), "-" if fill is None else rgb(book, fill),
        xf.alignment.hor_align, book.format_map[xf.format_key].format_str.encode("cp1252").hex(),
        borders)


def main(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    for sheet in book.sheets():
        print("sheet %s" % sheet.name.encode("cp1252").hex())
        print("frozen %d %d %d" % (sheet.panes_are_frozen, sheet.horz_split_pos,
                                   sheet.vert_split_pos))
        for col, info in sorted(sheet.colinfo_map.items()):
            print("column %d width=%d %s" % (col + 1, info.width, xf_text(book, info.xf_index)))
        for area in sorted(sheet.merged_cells):
            print("merged %d %d %d %d" % area)
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    value = "T" + cell.value.encode("cp1252").hex()
                elif cell.ctype == xlrd.XL_CELL_BLANK:
                    value = "B"
                else:
                    value = "N" + repr(float(cell.value))
                print("cell %d %d %s %s" % (r + 1, c + 1, value, xf_text(book, cell.xf_index)))


if __name__ == "__main__":
    main(sys.argv[1])
