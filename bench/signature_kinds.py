#!/usr/bin/env python3
"""Writes a catalogue with every distinct signature of CATALOGUE that has at least three
fixed bytes, each as a kind of its own (S01, S02, ...) whose size field lies 4 GiB past the
hit, so that on a smaller source every hit is found, sized 0 and leaves no file.

    signature_kinds.py CATALOGUE > KINDS.ini
"""
import configparser, sys

def main():
    shipped = configparser.ConfigParser(interpolation=None, strict=False)
    shipped.optionxform = str
    shipped.read(sys.argv[1], encoding='latin-1')
    seen = []
    for section in shipped.sections():
        values = shipped[section]
        signature = tuple((values.get('header_%d' % k, '--') or '--').strip().upper() for k in range(10))
        if sum(byte != '--' for byte in signature) >= 3 and signature not in seen:
            seen.append(signature)
    print('; Every distinct signature of %s with three fixed bytes or more; the size field'
          % sys.argv[1].split('/')[-1])
    print('; (sizeoffset -4) lies 4 GiB past each hit.')
    for number, signature in enumerate(seen, 1):
        print('\n[S%02d]\ntype=Other\nname=Signature %d' % (number, number))
        for k, byte in enumerate(signature):
            print('header_%d=%s' % (k, byte))
        print('sizeoffset=-4')

main()
