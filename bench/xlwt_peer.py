"""The peer of the export benchmarks: python3-xlwt doing a sample's work on a PRODUCT.DBF
- read the table, put it in the sample's index order, write the same cells with the
same formats (Arial 10, the bold 9-point column names, the 12-point bold title merged
over its range, the thin line under row 1, the dark blue header band in white bold, the
columns' widths, alignments and text format, rows 1 and 2 frozen, names and totals in
red, records in blue) and save.
  xlwt_peer.py SAMPLE TABLE OUT      SAMPLE 1 matrix, 2 invoice overview, 3 product overview
Prints "seconds <read and sort> <write and save>"."""
import struct
import sys
import time

import xlwt

RED, BLUE, DARK_BLUE, WHITE = 0xFF, 0xFF0000, 0x800000, 0xFFFFFF
CENTRE, LEFT, RIGHT = 2, 1, 3  # xlwt's Alignment.HORZ_*
SAMPLES = {
    1: dict(columns=[("ID_NR", 5, CENTRE), ("CUSTOMER", 12, LEFT), ("PRODUCT", 10, LEFT)],
            title="Matrix-Sample", title_columns=4, band_columns=12,
            headers=["ID-NR", "Customer"] + ["Product %d" % k for k in range(1, 11)],
            centre_headers=False),
    2: dict(columns=[("ID_NR", 5, CENTRE), ("CUSTOMER", 12, LEFT), ("INVOICE", 12, LEFT),
                     ("PRODUCT", 10, LEFT), ("VALUE", 10, RIGHT)],
            title="Invoice-Overview", title_columns=5, band_columns=5,
            headers=["ID-No", "Customer", "Invoice", "Product", "Value"],
            centre_headers=False),
    3: dict(columns=[("IPRODUCT", 20, LEFT), ("VALUE", 10, RIGHT), ("CUSTOMER", 30, LEFT)],
            title="Product-Overview", title_columns=3, band_columns=3,
            headers=["Product", "Value", "Customer"],
            centre_headers=True),
}
PRODUCTS = ["Program %02d" % k for k in range(1, 11)]


def records(path, sample):
    """The records in the sample's index order: by ID_NR, by lower-case customer and
    invoice, or by lower-case product; equal keys in record order."""
    data = open(path, "rb").read()
    count, header, length = struct.unpack("<IHH", data[4:12])
    fields, pos, offset = {}, 32, 1
    while data[pos] != 0x0D:
        name = data[pos:pos + 11].split(b"\0")[0].decode()
        fields[name] = (offset, offset + data[pos + 16])
        offset += data[pos + 16]
        pos += 32
    names = ("ID_NR", "CUSTOMER", "PRODUCT", "INVOICE", "VALUE")
    spans = [fields[n] for n in names]
    rows = []
    for i in range(count):
        rec = data[header + i * length:header + (i + 1) * length]
        raw = [rec[a:b] for a, b in spans]
        if sample == 1:
            key = int(raw[0])
        elif sample == 2:
            key = raw[1].lower() + raw[3]
        else:
            key = raw[2].lower()
        rows.append((key, i, dict(zip(names, (r.decode("cp850") for r in raw)))))
    rows.sort(key=lambda t: (t[0], t[1]))
    return [r for _, _, r in rows]


class Styles:
    """One XF per combination, made once, as an xlwt program would."""

    def __init__(self):
        self.cache = {}

    def get(self, size=10, bold=False, colour=None, fill=None, align=0, text=False,
            bottom=False):
        key = (size, bold, colour, fill, align, text, bottom)
        style = self.cache.get(key)
        if style is None:
            style = xlwt.XFStyle()
            style.font = xlwt.Font()
            style.font.name = "Arial"
            style.font.height = size * 20
            style.font.bold = bold
            if colour is not None:
                style.font.colour_index = palette_index(colour)
            if fill is not None:
                style.pattern = xlwt.Pattern()
                style.pattern.pattern = xlwt.Pattern.SOLID_PATTERN
                style.pattern.pattern_fore_colour = palette_index(fill)
            style.alignment = xlwt.Alignment()
            style.alignment.horz = align
            if text:
                style.num_format_str = "@"
            if bottom:
                style.borders = xlwt.Borders()
                style.borders.bottom = xlwt.Borders.THIN
            self.cache[key] = style
        return style


def palette_index(colorref):
    return {RED: 0x0A, BLUE: 0x0C, DARK_BLUE: 0x12, WHITE: 0x09}[colorref]


def write(sample, rows, out):
    spec = SAMPLES[sample]
    columns = spec["columns"]
    align = {c + 1: a for c, (_, _, a) in enumerate(columns)}
    styles = Styles()

    def style(col, **kw):
        # A cell of a defined column takes its alignment and text format.
        if col in align:
            kw.setdefault("align", align[col])
            kw.setdefault("text", True)
        return styles.get(**kw)

    book = xlwt.Workbook()
    sheet = book.add_sheet("Excel-Test", cell_overwrite_ok=True)
    sheet.set_panes_frozen(True)
    sheet.set_horz_split_pos(2)
    sheet.set_remove_splits(True)
    for c, (_, width, a) in enumerate(columns):
        sheet.col(c).width = int((width + 0.71) * 256)
        sheet.col(c).set_style(styles.get(align=a, text=True))
    # The title, merged; the line under row 1 across the column names.
    title = style(1, size=12, bold=True, align=LEFT, bottom=True)
    sheet.write_merge(0, 0, 0, spec["title_columns"] - 1, spec["title"], title)
    for c, h in enumerate(spec["headers"]):
        sheet.write(2, c, h, style(c + 1, bold=True, colour=WHITE, fill=DARK_BLUE,
                                   **({"align": CENTRE} if spec["centre_headers"] else {})))
    write_records = {1: matrix, 2: invoices, 3: products}[sample]
    write_records(sheet, rows, style)
    book.save(out)


def matrix(sheet, rows, style):
    row, i, sold = 3, 0, [0] * 10
    red_bold = [style(c, bold=True, colour=RED) for c in (1, 2)]
    plain = [style(c) for c in range(1, 13)]
    while i < len(rows):
        key = rows[i]["ID_NR"]
        sheet.write(row, 0, int(rows[i]["ID_NR"]), red_bold[0])
        sheet.write(row, 1, rows[i]["CUSTOMER"].rstrip(), red_bold[1])
        while i < len(rows) and rows[i]["ID_NR"] == key:
            product = rows[i]["PRODUCT"].rstrip()
            if product in PRODUCTS:
                k = PRODUCTS.index(product)
                sheet.write(row, 2 + k, product, plain[2 + k])
                sold[k] += 1
            i += 1
        row += 1
    row += 1
    sheet.write(row, 1, "Sold : ", style(2, size=12, bold=True))
    for k in range(10):
        sheet.write(row, 2 + k, sold[k], style(3 + k, size=12, bold=True, colour=RED))


def grouped(sheet, rows, style, key_field, heading, line):
    row, i = 3, 0
    heading_styles = {c: style(c, bold=True, colour=RED) for c in (1, 2)}
    line_styles = {c: style(c, colour=BLUE) for c in (2, 3, 4, 5)}
    total_style = None
    while i < len(rows):
        key, total = rows[i][key_field].rstrip(), 0.0
        heading(sheet, row, rows[i], heading_styles)
        while i < len(rows) and rows[i][key_field].rstrip() == key:
            total_col = line(sheet, row, rows[i], line_styles)
            total += float(rows[i]["VALUE"])
            row += 1
            i += 1
        if total_style is None:
            total_style = style(total_col + 1, bold=True, colour=RED)
        sheet.write(row, total_col, "%13.2f" % total, total_style)
        row += 2


def invoices(sheet, rows, style):
    def heading(sheet, row, r, s):
        sheet.write(row, 0, int(r["ID_NR"]), s[1])
        sheet.write(row, 1, r["CUSTOMER"].rstrip(), s[2])

    def line(sheet, row, r, s):
        sheet.write(row, 2, r["INVOICE"], s[3])
        sheet.write(row, 3, r["PRODUCT"], s[4])
        sheet.write(row, 4, r["VALUE"], s[5])
        return 4

    grouped(sheet, rows, style, "CUSTOMER", heading, line)


def products(sheet, rows, style):
    def heading(sheet, row, r, s):
        sheet.write(row, 0, r["PRODUCT"].rstrip(), s[1])

    def line(sheet, row, r, s):
        sheet.write(row, 1, r["VALUE"], s[2])
        sheet.write(row, 2, "     " + r["CUSTOMER"], s[3])
        return 1

    grouped(sheet, rows, style, "PRODUCT", heading, line)


def main(sample, table, out):
    start = time.perf_counter()
    rows = records(table, sample)
    sorted_at = time.perf_counter()
    write(sample, rows, out)
    print("seconds %.6f %.6f" % (sorted_at - start, time.perf_counter() - sorted_at))


if __name__ == "__main__":
    main(int(sys.argv[1]), sys.argv[2], sys.argv[3])
