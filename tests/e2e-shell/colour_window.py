"""A plain window filled with one colour, for the screen share tests to find and capture.

Usage: colour_window.py TITLE WIDTH HEIGHT X Y #RRGGBB
"""
import sys
import tkinter

title, colour = sys.argv[1], sys.argv[6]
width, height, x, y = (int(value) for value in sys.argv[2:6])
root = tkinter.Tk()
root.title(title)
root.geometry(f"{width}x{height}+{x}+{y}")
root.configure(background=colour)
root.mainloop()
