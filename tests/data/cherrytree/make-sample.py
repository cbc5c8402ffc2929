#!/usr/bin/env python3
# Writes sample.ctd: a CherryTree document (XML form) using every kind of content the import
# reads. The ct-made.* files were saved from it by CherryTree itself (see README.md).
import base64
import struct
import zlib
from xml.sax.saxutils import escape, quoteattr


def png(w, h, rgb):
    raw = b''.join(b'\x00' + bytes(rgb) * w for _ in range(h))
    def chunk(t, d):
        c = struct.pack('>I', len(d)) + t + d
        return c + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')


# Widgets (code boxes, tables, pictures, anchors) stand at offsets of the text buffer, where
# each widget counts one character.
PNG = png(4, 3, (255, 0, 0))
B64 = base64.b64encode(PNG).decode()

def node(nid, name, body, children='', prog='custom-colors', tags='', ro=0, ts=(1700000000, 1700003600)):
    return (f'<node name={quoteattr(name)} unique_id="{nid}" prog_lang="{prog}" tags={quoteattr(tags)} readonly="{ro}" '
            f'nosearch_me="0" nosearch_ch="0" custom_icon_id="0" is_bold="0" foreground="" '
            f'ts_creation="{ts[0]}" ts_lastsave="{ts[1]}">' + body + children + '</node>')

def rt(text, **attrs):
    a = ''.join(f' {k}={quoteattr(v)}' for k, v in attrs.items())
    return f'<rich_text{a}>{escape(text)}</rich_text>'

class Body:
    def __init__(self):
        self.parts = []; self.widgets = []; self.pos = 0
    def text(self, t, **attrs):
        self.parts.append(rt(t, **attrs)); self.pos += len(t)
    def widget(self, xml_fn):
        self.widgets.append(xml_fn(self.pos)); self.pos += 1
    def xml(self):
        return ''.join(self.parts) + ''.join(self.widgets)

b1 = Body()
b1.text('Plain start, ')
b1.text('bold', weight='heavy'); b1.text(', ')
b1.text('italic', style='italic'); b1.text(', ')
b1.text('underlined', underline='single'); b1.text(', ')
b1.text('struck', strikethrough='true'); b1.text(', ')
b1.text('mono', family='monospace'); b1.text(', ')
b1.text('x'); b1.text('2', scale='sup'); b1.text(' H'); b1.text('2', scale='sub'); b1.text('O.\n')
b1.text('Big heading\n', scale='h1')
b1.text('Middle heading\n', scale='h2')
b1.text('Small heading\n', scale='h3')
b1.text('fine print', scale='small'); b1.text('\n')
b1.text('red text', foreground='#ffff00000000'); b1.text(' and ')
b1.text('blue ground', background='#0000ff'); b1.text('\n')
b1.text('Centred line\n', justification='center')
b1.text('Right line\n', justification='right')
b1.text('A web link', link='webs https://example.org/a?b=1&c=2'); b1.text(', ')
b1.text('a file link', link='file ' + base64.b64encode(b'/tmp/some file.txt').decode()); b1.text(', ')
b1.text('a node link', link='node 3'); b1.text('.\n')
b1.text('Tricky <b>not bold</b> & "quotes"')

b2 = Body()
b2.text('Before the code:\n')
b2.widget(lambda p: f'<codebox char_offset="{p}" justification="left" frame_width="500" frame_height="100" width_in_pixels="1" syntax_highlighting="python" highlight_brackets="1" show_line_numbers="0">' + escape('def f(x):\n    return x < 2') + '</codebox>')
b2.text('\nA table:\n')
b2.widget(lambda p: f'<table char_offset="{p}" justification="left" col_min="40" col_max="400" col_widths="0,0"><row><cell>Apple</cell><cell>3</cell></row><row><cell>Pear &amp; fig</cell><cell>5</cell></row><row><cell>Fruit</cell><cell>Count</cell></row></table>')
b2.text('\nA picture:\n')
b2.widget(lambda p: f'<encoded_png char_offset="{p}" justification="left" link="" time="0">{B64}</encoded_png>')
b2.text('\nAn anchor here:')
b2.widget(lambda p: f'<encoded_png char_offset="{p}" justification="left" anchor="spot"/>')
b2.text(' end.')

b3 = Body(); b3.text('print("hello")\nfor i in range(3):\n    print(i)\n')
b4 = Body(); b4.text('• bullet one\n• bullet two\n1. first\n2. second\n☐ to do\n')
b5 = Body(); b5.text('Odd title body')
b6 = Body(); b6.text('Deep note')

doc = ('<?xml version="1.0" encoding="UTF-8"?>\n<cherrytree>'
       '<bookmarks list="2,5"/>'
       + node(1, 'Projects', b1.xml(), tags='work plans',
              children=node(2, 'Garden', b2.xml()) + node(3, 'Code snippet', b3.xml(), prog='python'))
       + node(4, 'Journal', b4.xml(), ro=1,
              children=node(5, "It's a | odd title", b5.xml(), children=node(6, 'Deep', b6.xml(), prog='plain-text')))
       + '</cherrytree>\n')
open('sample.ctd', 'w').write(doc)
