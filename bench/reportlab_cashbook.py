#!/usr/bin/python3
"""The cash book in date order, made with ReportLab, as the yardstick for our own.

    reportlab_cashbook.py LEDGER.db OUT.pdf

Reads the same database, lays out the same rows in the same order with the same eleven columns
(flex weights 1,2,2,2,3,6,2,2,2,2,2), the same Noto Sans faces and sizes, landscape A4 with 24 pt
margins, the report header and the column header on every page, the summary box on the first,
wrapped cells growing their rows and the running totals. Prints "pages seconds peak-MB cpu-s".

Written the way a ReportLab user would write it, not to be slow: one Table per day (rows never
split), plain strings pre-wrapped with simpleSplit instead of a Paragraph per cell, the header
drawn from the page callback.
"""
import datetime
import resource
import sqlite3
import sys
import time

from reportlab.lib import colors
from reportlab.lib.pagesizes import A4, landscape
from reportlab.lib.utils import simpleSplit
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.platypus import BaseDocTemplate, Frame, PageTemplate, Spacer, Table, TableStyle

FONT_DIR = "/usr/share/fonts/truetype/noto/"
REG, BOLD = "NotoSans", "NotoSans-Bold"
# Noto Sans line height (ascent + descent) per point of size, as Qt measures it.
LINE = 1.362

HEADER_PURPLE = colors.HexColor("#7B1FA2")
BAND_LAVENDER = colors.HexColor("#EDE7F6")
SHADE_GREY = colors.HexColor("#F5F5F5")
WHITE = colors.HexColor("#FFFFFF")
INK = colors.HexColor("#1A1A2E")
CAPTION_GREY = colors.HexColor("#757575")
INCOME_GREEN = colors.HexColor("#2E7D32")
EXPENSE_RED = colors.HexColor("#C62828")

FLEX = [1, 2, 2, 2, 3, 6, 2, 2, 2, 2, 2]
ALIGNS = ["CENTER", "CENTER", "CENTER", "LEFT", "LEFT", "LEFT",
          "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT"]
MARGIN = 24
PERIOD_START, PERIOD_END = "2026-04-01", "2027-03-31"
ORG = "My Organization"
SYMBOL = "\u20b9"


def indian(amount):
    """Whole units, halves away from zero, Indian grouping (12,34,567)."""
    whole = int(abs(amount) + 0.5)
    digits = str(whole)
    if len(digits) > 3:
        head, tail = digits[:-3], digits[-3:]
        groups = []
        while len(head) > 2:
            groups.insert(0, head[-2:])
            head = head[:-2]
        if head:
            groups.insert(0, head)
        digits = ",".join(groups) + "," + tail
    return ("-" + digits) if amount < 0 and whole != 0 else digits


def date_text(iso):
    return iso[8:10] + "/" + iso[5:7] + "/" + iso[0:4]


def read_ledger(path):
    con = sqlite3.connect(path)
    heads = {r[0]: (r[1], r[2], r[3])
             for r in con.execute("SELECT id, head_name, category, sequence FROM account_heads")}
    donors = {r[0]: r[1:] for r in con.execute(
        "SELECT id, donor_code, donor_name, donor_family_name FROM donors")}
    vouchers = con.execute(
        "SELECT head_id, amount, transaction_date, voucher_no, member_id, description, "
        "pre_digitization_ref FROM transactions WHERE transaction_date >= ? AND "
        "transaction_date <= ? ORDER BY transaction_date ASC, rowid ASC",
        (PERIOD_START, PERIOD_END)).fetchall()
    con.close()
    return heads, donors, vouchers


def description(v, donors):
    parts = []
    if v[5]:
        parts.append(v[5])
    d = donors.get(v[4]) if v[4] else None
    if d:
        parts.append(d[1])
        if d[2]:
            parts.append(d[2])
        parts.append("(%d)" % d[0])
    return " ".join(parts) if parts else "(No description)"


def groups_by_date(heads, vouchers):
    """[(date, [voucher, ...])] in date order, income before expense then by head sequence."""
    groups, by_date = [], {}
    for v in vouchers:
        g = by_date.get(v[2])
        if g is None:
            g = by_date[v[2]] = []
            groups.append((v[2], g))
        g.append(v)

    def key(v):
        h = heads.get(v[0])
        return (1, 999) if h is None else (0 if h[1] == "Income" else 1, h[2])

    for _, g in groups:
        g.sort(key=key)
    return groups


def wrap(text, font, size, width):
    """At word boundaries, or anywhere when a word alone is too wide (as ours wraps)."""
    measure = pdfmetrics.stringWidth
    if measure(text, font, size) <= width:
        return text
    lines = []
    for line in simpleSplit(text, font, size, width):
        while measure(line, font, size) > width and len(line) > 1:
            cut = len(line) - 1
            while cut > 1 and measure(line[:cut], font, size) > width:
                cut -= 1
            lines.append(line[:cut])
            line = line[cut:]
        lines.append(line)
    return "\n".join(lines)


def main():
    db, out = sys.argv[1], sys.argv[2]
    started = time.perf_counter()
    pdfmetrics.registerFont(TTFont(REG, FONT_DIR + "NotoSans-Regular.ttf"))
    pdfmetrics.registerFont(TTFont(BOLD, FONT_DIR + "NotoSans-Bold.ttf"))
    heads, donors, vouchers = read_ledger(db)
    groups = groups_by_date(heads, vouchers)

    page_w, page_h = landscape(A4)
    width = page_w - 2 * MARGIN
    col_w = [width * f / sum(FLEX) for f in FLEX]
    inner_w = [w - 12 for w in col_w]
    lead9 = 9 * LINE

    period_income = period_expense = 0.0
    for v in vouchers:
        h = heads.get(v[0])
        if h is None or h[1] == "Income":
            period_income += v[1]
        else:
            period_expense += v[1]

    # The column header, wrapped like a data row, white bold on purple.
    header_texts = ["Ln", "Ref", "Type", "R/V", "Account Head", "Description",
                    "Income (%s)" % SYMBOL, "Expense (%s)" % SYMBOL,
                    "Total Income", "Total Expense", "Balance"]
    column_header = Table(
        [[wrap(t, BOLD, 9, inner_w[i]) for i, t in enumerate(header_texts)]], colWidths=col_w)
    column_header.setStyle(TableStyle([
        ("FONT", (0, 0), (-1, -1), BOLD, 9, lead9),
        ("TEXTCOLOR", (0, 0), (-1, -1), WHITE),
        ("BACKGROUND", (0, 0), (-1, -1), HEADER_PURPLE),
        ("ALIGN", (0, 0), (-2, -1), "LEFT"), ("ALIGN", (-1, 0), (-1, -1), "RIGHT"),
        ("VALIGN", (0, 0), (-1, -1), "MIDDLE"),
        ("LEFTPADDING", (0, 0), (-1, -1), 6), ("RIGHTPADDING", (0, 0), (-1, -1), 6),
        ("TOPPADDING", (0, 0), (-1, -1), 5), ("BOTTOMPADDING", (0, 0), (-1, -1), 5)]))
    _, column_header_h = column_header.wrap(width, page_h)

    print_date = "Print Date: " + datetime.date.today().strftime("%d-%b-%Y")
    period = "Period: %s to %s" % (date_text(PERIOD_START), date_text(PERIOD_END))
    report_header_h = 14 * LINE + 4 + 13 * LINE + 2 + 10 * LINE + 2 + 9 * LINE + 16 + 6
    box_h = max(8 + 9 * LINE + 2 + 13 * LINE + 8, 40) + 1
    summary_h = box_h + 12

    def draw_header(canvas, first):
        canvas.saveState()
        y = page_h - MARGIN
        for text, font, size, colour, align in (
                (ORG, BOLD, 14, HEADER_PURPLE, "c"), (None, None, 4, None, None),
                ("Cash Book", BOLD, 13, INK, "c"), (None, None, 2, None, None),
                (period, REG, 10, CAPTION_GREY, "c"), (None, None, 2, None, None),
                (print_date, REG, 9, CAPTION_GREY, "r")):
            if text is None:
                y -= size
                continue
            canvas.setFont(font, size)
            canvas.setFillColor(colour)
            baseline = y - size * 1.069
            if align == "c":
                canvas.drawCentredString(page_w / 2, baseline, text)
            else:
                canvas.drawRightString(page_w - MARGIN, baseline, text)
            y -= size * LINE
        canvas.setFillColor(HEADER_PURPLE)
        canvas.rect(MARGIN, y - 8 - 0.75, width, 1.5, stroke=0, fill=1)
        y -= 16 + 6
        if first:
            top = y
            cell_w = (width - 1 - 1) / 3
            x = MARGIN + 0.5
            for label, value, colour, size in (
                    ("Income", indian(period_income), INCOME_GREEN, 11),
                    ("Balance", indian(period_income - period_expense), HEADER_PURPLE, 13),
                    ("Expense", indian(period_expense), EXPENSE_RED, 11)):
                content = 9 * LINE + 2 + size * LINE
                cy = top - 0.5 - (box_h - 1 - content) / 2
                canvas.setFont(REG, 9)
                canvas.setFillColor(CAPTION_GREY)
                canvas.drawCentredString(x + cell_w / 2, cy - 9 * 1.069, label)
                canvas.setFont(BOLD, size)
                canvas.setFillColor(colour)
                canvas.drawCentredString(x + cell_w / 2, cy - 9 * LINE - 2 - size * 1.069, value)
                x += cell_w
                if label != "Expense":
                    canvas.setFillColor(BAND_LAVENDER)
                    canvas.rect(x, top - 0.5 - (box_h - 1 + 40) / 2, 0.5, 40, stroke=0, fill=1)
                    x += 0.5
            canvas.setStrokeColor(HEADER_PURPLE)
            canvas.setLineWidth(0.5)
            canvas.roundRect(MARGIN + 0.25, top - box_h + 0.25, width - 0.5, box_h - 0.5, 4)
            y -= summary_h
        column_header.drawOn(canvas, MARGIN, y - column_header_h)
        canvas.restoreState()

    first_top = report_header_h + summary_h + column_header_h
    later_top = report_header_h + column_header_h
    doc = BaseDocTemplate(out, pagesize=(page_w, page_h), leftMargin=MARGIN,
                          rightMargin=MARGIN, topMargin=MARGIN, bottomMargin=MARGIN,
                          title="Cash Book", creator="ReportLab bench")

    def frame(top):
        return Frame(MARGIN, MARGIN, width, page_h - 2 * MARGIN - top, leftPadding=0,
                     rightPadding=0, topPadding=0, bottomPadding=0)

    doc.addPageTemplates([
        PageTemplate("first", [frame(first_top)], onPage=lambda c, d: draw_header(c, True),
                     autoNextPageTemplate="later"),
        PageTemplate("later", [frame(later_top)], onPage=lambda c, d: draw_header(c, False)),
    ])

    base_style = [
        ("FONT", (0, 0), (-1, -1), REG, 9, lead9),
        ("TEXTCOLOR", (0, 0), (-1, -1), INK),
        ("TEXTCOLOR", (6, 0), (6, -1), INCOME_GREEN),
        ("TEXTCOLOR", (7, 0), (7, -1), EXPENSE_RED),
        ("VALIGN", (0, 0), (-1, -1), "MIDDLE"),
        ("LEFTPADDING", (0, 0), (-1, -1), 6), ("RIGHTPADDING", (0, 0), (-1, -1), 6),
        ("TOPPADDING", (0, 0), (-1, -1), 4), ("BOTTOMPADDING", (0, 0), (-1, -1), 4),
    ] + [("ALIGN", (i, 0), (i, -1), a) for i, a in enumerate(ALIGNS)]

    story = []
    run_in = run_ex = 0.0
    for date, members in groups:
        label_text = "Date: " + date_text(date)
        label = Table([[label_text]], colWidths=[
            min(width, pdfmetrics.stringWidth(label_text, BOLD, 9) + 12)], hAlign="LEFT")
        label.setStyle(TableStyle([
            ("FONT", (0, 0), (-1, -1), BOLD, 9, lead9),
            ("TEXTCOLOR", (0, 0), (-1, -1), HEADER_PURPLE),
            ("BACKGROUND", (0, 0), (-1, -1), BAND_LAVENDER),
            ("LEFTPADDING", (0, 0), (-1, -1), 6), ("RIGHTPADDING", (0, 0), (-1, -1), 6),
            ("TOPPADDING", (0, 0), (-1, -1), 4), ("BOTTOMPADDING", (0, 0), (-1, -1), 4)]))
        story.append(label)

        rows, style = [], list(base_style)
        day_in = day_ex = 0.0
        for n, v in enumerate(members):
            h = heads.get(v[0])
            income = h is None or h[1] == "Income"
            amount = wrap(indian(v[1]), REG, 9, inner_w[6])
            if income:
                day_in += v[1]
                run_in += v[1]
            else:
                day_ex += v[1]
                run_ex += v[1]
            balance = run_in - run_ex
            rows.append([
                str(n + 1), "" if v[6] is None else wrap(str(v[6]), REG, 9, inner_w[1]),
                "Income" if income else "Expense", wrap(v[3], REG, 9, inner_w[3]),
                wrap(h[0] if h else "Unknown", REG, 9, inner_w[4]),
                wrap(description(v, donors), REG, 9, inner_w[5]),
                amount if income else "", "" if income else amount,
                wrap(indian(run_in), REG, 9, inner_w[8]), wrap(indian(run_ex), REG, 9, inner_w[9]),
                wrap(indian(balance), REG, 9, inner_w[10])])
            style.append(("TEXTCOLOR", (2, n), (2, n), INCOME_GREEN if income else EXPENSE_RED))
            style.append(("TEXTCOLOR", (10, n), (10, n),
                          INCOME_GREEN if balance >= 0 else EXPENSE_RED))
        # Rows alternate from grey on the first of each day, as ours do.
        style.append(("ROWBACKGROUNDS", (0, 0), (-1, len(rows) - 1), [SHADE_GREY, WHITE]))
        # The day's band spans the first six columns (their weights add up to its 16).
        rows.append(["Total of " + date_text(date), "", "", "", "", ""] + [
            wrap(indian(a), BOLD, 9, inner_w[6 + i])
            for i, a in enumerate((day_in, day_ex, run_in, run_ex, run_in - run_ex))])
        style += [("SPAN", (0, -1), (5, -1)), ("ALIGN", (0, -1), (0, -1), "LEFT"),
                  ("FONT", (0, -1), (-1, -1), BOLD, 9, lead9),
                  ("TEXTCOLOR", (0, -1), (-1, -1), HEADER_PURPLE),
                  ("BACKGROUND", (0, -1), (-1, -1), BAND_LAVENDER)]
        table = Table(rows, colWidths=col_w, hAlign="LEFT")
        table.setStyle(TableStyle(style))
        story.append(table)
        story.append(Spacer(width, 8))

    doc.build(story)
    seconds = time.perf_counter() - started
    usage = resource.getrusage(resource.RUSAGE_SELF)
    print("%d %.3f %.1f %.3f" % (doc.page, seconds, usage.ru_maxrss / 1024.0,
                                 usage.ru_utime + usage.ru_stime))


if __name__ == "__main__":
    main()
