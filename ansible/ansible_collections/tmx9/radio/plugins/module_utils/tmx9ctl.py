# -*- coding: utf-8 -*-
# Copyright: (c) 2026 tmx9-config developers
# MIT License (see LICENSE)
"""Runs tmx9ctl with --json as an argument list: no shell ever sees a port or a path."""

from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import os

BAUD_CHOICES = ['115200', '4800', '9600', '19200', '38400', 'auto']


def tmx9ctl_command(module):
    """The tmx9ctl to run: the module's tmx9ctl option, else $TMX9CTL, else the one on PATH."""
    explicit = module.params.get('tmx9ctl') or os.environ.get('TMX9CTL')
    if explicit:
        return explicit
    return module.get_bin_path('tmx9ctl', required=True)


def run_tmx9ctl(module, arguments):
    """(rc, document or None, stderr) of tmx9ctl ARGUMENTS."""
    argv = [tmx9ctl_command(module)] + arguments
    rc, out, err = module.run_command(argv, check_rc=False, environ_update={'LC_ALL': 'C.UTF-8'})
    document = None
    if out.strip():
        try:
            document = json.loads(out)
        except ValueError:
            document = None
    return rc, document, err


def only_radio(document):
    """The one radio of a document of one port, or None."""
    if isinstance(document, dict) and len(document.get('radios') or []) == 1:
        return document['radios'][0]
    return None


def failure_message(radio, stderr, rc):
    """tmx9ctl's own words for a failure."""
    if radio and radio.get('message'):
        return radio['message']
    text = (stderr or '').strip()
    return text or 'tmx9ctl ended with status %d and printed nothing' % rc
