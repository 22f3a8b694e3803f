#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: (c) 2026 tmx9-config developers
# MIT License (see LICENSE)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: config_info
short_description: Read the configuration of TMX9 radios
description:
  - Reads the radios on the given ports with C(tmx9ctl read), or, without I(ports), looks for a
    radio on every serial port of the host with C(tmx9ctl detect) and reads each one found.
  - Returns each radio's configuration as a profile, its serial number and firmware version.
  - Needs C(tmx9ctl) (the C(tmx9-config) package) on the managed host. Changes nothing.
author:
  - tmx9-config developers (@tmx9-config)
options:
  ports:
    description: The serial ports to read. Without them, every port where a radio answers.
    type: list
    elements: str
  baud:
    description:
      - The computer-side baud rate, or C(auto) to find each radio's rate first. Without
        I(ports), each radio is read at the rate it was found at.
    type: str
    choices: ['115200', '4800', '9600', '19200', '38400', 'auto']
    default: '115200'
  tmx9ctl:
    description:
      - The C(tmx9ctl) program to run. Without it, C($TMX9CTL), else C(tmx9ctl) on the PATH.
    type: path
notes:
  - Supports check mode; it only reads.
seealso:
  - module: tmx9.radio.config
'''

EXAMPLES = r'''
- name: What the radios of this host hold
  tmx9.radio.config_info:
    ports: "{{ radio_ports }}"
  register: radios

- name: Every radio this host can find, at whatever rate it speaks
  tmx9.radio.config_info:
  register: found
'''

RETURN = r'''
radios:
  description: One entry per port, in the order of the ports.
  returned: always
  type: list
  elements: dict
  contains:
    port:
      description: The port.
      type: str
    status:
      description: C(tmx9ctl)'s status for this radio, 0 when it was read.
      type: int
    status_word:
      description: The status as a word (C(success), C(no-answer), ...).
      type: str
    message:
      description: What C(tmx9ctl) said of this radio.
      type: str
    baud:
      description: The rate the radio answered at.
      type: int
    serial_number:
      description: The radio's serial number.
      type: str
    firmware_version:
      description: The radio's firmware version.
      type: str
    configuration:
      description: The configuration as a profile, the keys of C(tmx9ctl read --json).
      type: dict
  sample:
    - port: /dev/ttyUSB0
      status: 0
      status_word: success
      message: read
      baud: 115200
      serial_number: SN0001
      firmware_version: V2.10
      configuration: {"modulation": "LORA", "power": "H"}
'''

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.tmx9.radio.plugins.module_utils.tmx9ctl import (
    BAUD_CHOICES, failure_message, run_tmx9ctl)


def entry(radio):
    held = radio.get('configuration') or {}
    return dict(port=radio.get('port'), status=radio.get('status'),
                status_word=radio.get('statusWord'), message=radio.get('message'),
                baud=radio.get('baud'), serial_number=held.get('serialNumber'),
                firmware_version=held.get('firmwareVersion'), configuration=held or None)


def read(module, ports, baud):
    arguments = ['read', '--json', '--baud', baud]
    for port in ports:
        arguments += ['--port', port]
    rc, document, stderr = run_tmx9ctl(module, arguments)
    if len(ports) == 1:
        # One port prints the profile itself.
        if rc == 0 and isinstance(document, dict) and 'radios' not in document:
            return [entry(dict(port=ports[0], status=0, statusWord='success', message='read',
                               baud=None if baud == 'auto' else int(baud),
                               configuration=document))], rc, stderr
        return [dict(port=ports[0], status=rc, status_word='failed',
                     message=failure_message(None, stderr, rc))], rc, stderr
    radios = [entry(radio) for radio in (document or {}).get('radios', [])]
    return radios, rc, stderr


def main():
    module = AnsibleModule(
        argument_spec=dict(
            ports=dict(type='list', elements='str'),
            baud=dict(type='str', choices=BAUD_CHOICES, default='115200'),
            tmx9ctl=dict(type='path'),
        ),
        supports_check_mode=True,
    )
    ports = module.params['ports']
    baud = module.params['baud']
    if not ports:
        rc, found, stderr = run_tmx9ctl(module, ['detect', '--json'])
        ports = [port['port'] for port in (found or []) if port.get('found')]
        baud = 'auto'
        if not ports:
            module.exit_json(changed=False, radios=[])
    radios, rc, stderr = read(module, ports, baud)
    if rc != 0:
        failed = [radio for radio in radios if radio.get('status')]
        message = '; '.join('%s: %s' % (radio['port'], radio['message']) for radio in failed)
        module.fail_json(msg=message or failure_message(None, stderr, rc), radios=radios, rc=rc,
                         stderr=stderr)
    module.exit_json(changed=False, radios=radios)


if __name__ == '__main__':
    main()
