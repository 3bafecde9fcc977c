# Prints every record of a table through one of Debian's independent readers, one line
# per record, values separated by "|": None as NULL, bytes as hex, numbers with four
# decimals, dates and date-times in ISO form, texts with trailing blanks removed.
import datetime
import decimal
import sys


def show(v):
    if v is None:
        return "NULL"
    if isinstance(v, bytes):
        return v.hex()
    if isinstance(v, bool):
        return "T" if v else "F"
    if isinstance(v, (int, float, decimal.Decimal)):
        return "%.4f" % float(v)
    if isinstance(v, (datetime.datetime, datetime.date)):
        return v.isoformat()
    return str(v).rstrip(" ")


def with_dbf(path):
    import dbf
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    for rec in t:
        vals = []
        for n in t.field_names:
            v = rec[n]
            vals.append("NULL" if v is None or type(v).__name__ == "NullType" else show(v))
        print("|".join(vals))
    t.close()


def with_dbfread(path):
    import dbfread
    t = dbfread.DBF(path, load=True, ignore_missing_memofile=True)
    for rec in t.records:
        print("|".join(show(rec[f.name]) for f in t.fields))


if __name__ == "__main__":
    {"dbf": with_dbf, "dbfread": with_dbfread}[sys.argv[1]](sys.argv[2])
