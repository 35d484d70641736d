# Prints each table row of an HTML file as the texts of its non-empty cells
# joined by "|".
import sys
from html.parser import HTMLParser


class Rows(HTMLParser):
    def __init__(self):
        super().__init__()
        self.row = None
        self.cell = None
        self.rows = []

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.row = []
        elif tag == "td":
            self.cell = ""

    def handle_endtag(self, tag):
        if tag == "td":
            if self.cell.strip():
                self.row.append(self.cell)
            self.cell = None
        elif tag == "tr":
            self.rows.append("|".join(self.row))

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data


parser = Rows()
with open(sys.argv[1], encoding="utf-8") as f:
    parser.feed(f.read())
print("\n".join(parser.rows))
