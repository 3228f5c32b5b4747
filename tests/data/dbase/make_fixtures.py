#!/usr/bin/python3
"""Writes the dBASE fixtures of the Tdbx tests once, with Debian's python3-pyshp (2.3) as the
independent writer, and their expected contents with python3-dbfread (dbf_dump.py).

    cd tests/data/dbase && /usr/bin/python3 make_fixtures.py

Every table is memo-less (version 3, no .dbt).
"""
import datetime
import os
import struct
import subprocess

import shapefile

HERE = os.path.dirname(os.path.abspath(__file__))

NAMES = ['Aberdeen', 'Basel', 'Zürich', ' Leading', 'São Paulo', 'Trailing   ', '', 'Ümeå',
         "O'Brien", 'Élan', 'A' * 20, 'Köln', 'Ghent', 'Hué', 'Dijon', 'Évora', 'Fès', 'Gdynia',
         'Lodz', 'Ørsta', 'Tromsø', 'Ålesund', 'Bergen', 'Oslo', 'Lund', 'Malmö', 'Växjö',
         'Turku', 'Oulu', 'Åbo', 'Vaasa', 'Pori', 'Kemi', 'Salo', 'Tampere', 'Espoo', 'Vantaa']


def types_table(path, deleted):
    """37 records (three blocks of 16) of C, N, N with decimals, F, D and L fields."""
    w = shapefile.Writer(dbf=path, encoding='cp1252')
    w.field('NAME', 'C', 20)
    w.field('POP', 'N', 10, 0)
    w.field('AREA', 'N', 12, 3)
    w.field('RATIO', 'F', 14, 6)
    w.field('FOUNDED', 'D')
    w.field('CAPITAL', 'L')
    w.field('LONGNAME10', 'C', 30)
    for k, name in enumerate(NAMES):
        pop = None if k % 9 == 4 else (k * 7919 - 50000) * (1 if k % 2 else -1)
        area = None if k % 11 == 5 else k * 12.345 - 100.5
        ratio = None if k == 7 else (k - 18) / 7.0
        founded = None if k % 8 == 3 else datetime.date(1900 + 3 * k, 1 + k % 12, 1 + k % 28)
        capital = None if k % 10 == 6 else bool(k % 3)
        w.record(name, pop, area, ratio, founded, capital, 'note %d' % k)
    w.close()
    with open(path, 'r+b') as f:
        data = bytearray(f.read())
        headerlen, reclen = struct.unpack('<HH', data[8:12])
        # Records marked deleted by the flag byte, which pyshp never sets.
        for k in deleted:
            data[headerlen + (k - 1) * reclen] = ord('*')
        f.seek(0)
        f.write(data)


def empty_table(path):
    w = shapefile.Writer(dbf=path, encoding='cp1252')
    w.field('NAME', 'C', 10)
    w.field('N', 'N', 5, 0)
    w.close()


def backlink_table(source, path):
    """The same records with the 263-byte backlink area after the terminator (header length grows
    by 263 and the version byte says so), as another family of writers lays its tables out."""
    with open(source, 'rb') as f:
        data = bytearray(f.read())
    headerlen = struct.unpack('<H', data[8:10])[0]
    assert data[headerlen - 1] == 0x0D
    data[0] = 0x30
    data[8:10] = struct.pack('<H', headerlen + 263)
    data[headerlen:headerlen] = bytes(263)
    with open(path, 'wb') as f:
        f.write(data)


def dump(name):
    out = subprocess.run(['/usr/bin/python3', os.path.join(HERE, 'dbf_dump.py'), os.path.join(HERE, name)],
                         check=True, capture_output=True).stdout
    with open(os.path.join(HERE, os.path.splitext(name)[0] + '.expected.txt'), 'wb') as f:
        f.write(out)


def main():
    types_table(os.path.join(HERE, 'pyshp_types.dbf'), deleted=[3, 17, 37])
    empty_table(os.path.join(HERE, 'pyshp_no_records.dbf'))
    backlink_table(os.path.join(HERE, 'pyshp_types.dbf'), os.path.join(HERE, 'backlink_263.dbf'))
    for name in ('pyshp_types.dbf', 'pyshp_no_records.dbf', 'backlink_263.dbf'):
        dump(name)


if __name__ == '__main__':
    main()
