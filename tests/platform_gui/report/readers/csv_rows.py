# Prints each row of a ";"-separated UTF-8 CSV file as its fields joined by "|".
import csv
import sys

with open(sys.argv[1], encoding="utf-8", newline="") as f:
    for row in csv.reader(f, delimiter=";"):
        print("|".join(row))
