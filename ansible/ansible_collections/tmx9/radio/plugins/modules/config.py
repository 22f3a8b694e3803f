#!/usr/bin/python
# -*- coding: utf-8 -*-
# Copyright: (c) 2026 tmx9-config developers
# MIT License (see LICENSE)

from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = r'''
---
module: config
short_description: Make a TMX9 radio hold a configuration
description:
  - Reads the radio on I(port) and compares it with the profile, field by field, with C(tmx9ctl check).
  - A radio that already holds the profile is left alone, and the task is C(ok). Otherwise the
    profile is written with C(tmx9ctl write), which keeps a backup of what the radio held first,
    reads the radio back and compares.
  - In check mode the radio is only read and compared; the result says what would change.
  - In diff mode the differing fields are shown before and after.
  - Needs C(tmx9ctl) (the C(tmx9-config) package) on the managed host.
author:
  - tmx9-config developers (@tmx9-config)
options:
  port:
    description: The serial port of the radio, a path (C(/dev/ttyUSB0)) or a name (C(ttyUSB0)).
    type: str
    required: true
  profile:
    description:
      - A profile file on the managed host, as C(tmx9ctl read --out) saves one.
      - Exactly one of I(profile) and I(settings) is needed.
    type: path
  settings:
    description:
      - The profile's keys as a dictionary (C(modulation), C(protocol), C(power),
        C(currentChannel), C(airBaud), C(serialBaud), C(repeater), C(workMode), C(frequencies))).
      - Numbers are passed as their text; the module writes them to a private profile file
        (mode 0600, in a temporary folder) that it removes afterwards.
    type: dict
  baud:
    description:
      - The computer-side baud rate, or C(auto) to find the radio's rate first.
    type: str
    choices: ['115200', '4800', '9600', '19200', '38400', 'auto']
    default: '115200'
  backup:
    description: Keep a backup of what the radio holds before writing it.
    type: bool
    default: true
  backup_dir:
    description:
      - The folder for the backups. Without it, C(tmx9ctl)'s own folder of the user the task runs
        as (C(~/.local/share/tmx9-config/backups)).
    type: path
  verify:
    description: Read the radio back after the write and compare it with the profile.
    type: bool
    default: true
  tmx9ctl:
    description:
      - The C(tmx9ctl) program to run. Without it, C($TMX9CTL), else C(tmx9ctl) on the PATH.
    type: path
notes:
  - The radio's own texts decide; this module only runs C(tmx9ctl) and reports what it says.
  - A failure reports C(tmx9ctl)'s message and status; other hosts go on as Ansible's rules say.
seealso:
  - module: tmx9.radio.config_info
'''

EXAMPLES = r'''
- name: Every radio of the site holds the site's profile
  tmx9.radio.config:
    port: "{{ item }}"
    profile: /etc/tmx9/site.json
    backup_dir: /var/backups/tmx9
  loop: "{{ radio_ports }}"

- name: A radio set from variables, at a rate found on the line
  tmx9.radio.config:
    port: /dev/ttyUSB0
    baud: auto
    settings:
      modulation: LORA
      protocol: Transparent
      power: H
      currentChannel: "0"
      airBaud: "11000"
      serialBaud: "115200"
      repeater: disable
      workMode: TX
      frequencies: ["433.0000", "434.0000", "435.0000", "436.0000", "437.0000",
                    "438.0000", "439.0000", "440.0000", "441.0000", "442.0000"]
'''

RETURN = r'''
port:
  description: The port, as given.
  returned: always
  type: str
  sample: /dev/ttyUSB0
differences:
  description: The fields in which the radio differed from the profile before this task.
  returned: when the radio was read
  type: list
  elements: dict
  contains:
    key:
      description: The profile's key; C(frequencies[3]) for channel 3.
      type: str
    profile:
      description: The profile's value.
      type: str
    radio:
      description: What the radio reported; null for a code that is none of the options.
      type: str
  sample: [{"key": "power", "profile": "L", "radio": "H"}]
backup_file:
  description: The backup of what the radio held before the write.
  returned: when written with a backup
  type: str
  sample: /var/backups/tmx9/SN0001-000001-20261210T043120.123Z.json
acknowledged:
  description: The radio acknowledged the write.
  returned: when written
  type: bool
verified:
  description: The radio was read back after the write and holds the profile.
  returned: when written
  type: bool
baud:
  description: The rate the radio answered at last.
  returned: when known
  type: int
  sample: 115200
serial_number:
  description: The radio's serial number.
  returned: when the radio was read
  type: str
  sample: SN0001
firmware_version:
  description: The radio's firmware version.
  returned: when the radio was read
  type: str
  sample: V2.10
message:
  description: What C(tmx9ctl) said of this radio.
  returned: always
  type: str
  sample: written, acknowledged and verified
status:
  description: C(tmx9ctl)'s status for this radio, 0 on success.
  returned: always
  type: int
  sample: 0
status_word:
  description: The status as a word (C(success), C(no-answer), C(differs), ...).
  returned: always
  type: str
  sample: success
'''

import json
import os
import shutil
import tempfile

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.tmx9.radio.plugins.module_utils.tmx9ctl import (
    BAUD_CHOICES, failure_message, only_radio, run_tmx9ctl)


def profile_text(settings):
    """The settings as a profile: numbers as their text, as a profile holds every value."""
    def text(value):
        if isinstance(value, bool):
            return value
        if isinstance(value, (int, float)):
            return str(value)
        if isinstance(value, list):
            return [text(entry) for entry in value]
        return value
    return json.dumps(dict((key, text(value)) for key, value in settings.items()), indent=4)


def write_private_profile(folder, settings):
    path = os.path.join(folder, 'profile.json')
    descriptor = os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o600)
    with os.fdopen(descriptor, 'w') as handle:
        handle.write(profile_text(settings))
    return path


def fail(module, result, radio, stderr, rc):
    result.update(rc=rc, stderr=stderr)
    if radio:
        result.update(status=radio.get('status'), status_word=radio.get('statusWord'))
    else:
        result.update(status=rc, status_word='failed')
    module.fail_json(msg='%s: %s' % (module.params['port'], failure_message(radio, stderr, rc)),
                     **result)


def configure(module, profile):
    params = module.params
    port = params['port']
    rate = ['--baud', params['baud']]
    result = dict(changed=False, port=port)

    rc, document, stderr = run_tmx9ctl(module, ['check', '--json', '--port', port] + rate +
                                       [profile])
    radio = only_radio(document)
    if radio is None or radio.get('status') not in (0, 7):
        fail(module, result, radio, stderr, rc)
    held = radio.get('configuration') or {}
    differences = radio.get('differences') or []
    result.update(differences=differences, serial_number=held.get('serialNumber'),
                  firmware_version=held.get('firmwareVersion'), baud=radio.get('baud'),
                  message=radio.get('message'), status=0, status_word='success')
    if not differences:
        module.exit_json(**result)

    result['changed'] = True
    if module._diff:
        result['diff'] = dict(
            before_header='%s (radio)' % port, after_header='%s (profile)' % port,
            before=dict((d['key'], d['radio']) for d in differences),
            after=dict((d['key'], d['profile']) for d in differences))
    if module.check_mode:
        result['message'] = 'would write: %s' % ', '.join(d['key'] for d in differences)
        module.exit_json(**result)

    arguments = ['write', '--json', '--port', port] + rate
    if not params['backup']:
        arguments.append('--no-backup')
    elif params['backup_dir']:
        arguments += ['--backup-dir', params['backup_dir']]
    if not params['verify']:
        arguments.append('--no-verify')
    rc, document, stderr = run_tmx9ctl(module, arguments + [profile])
    radio = only_radio(document)
    if radio:
        result.update(backup_file=radio.get('backupFile'), acknowledged=radio.get('acknowledged'),
                      verified=radio.get('verified'), baud=radio.get('baud'),
                      message=radio.get('message'),
                      verify_differences=radio.get('differences') or [])
    if radio is None or radio.get('status') != 0:
        fail(module, result, radio, stderr, rc)
    module.exit_json(**result)


def main():
    module = AnsibleModule(
        argument_spec=dict(
            port=dict(type='str', required=True),
            profile=dict(type='path'),
            settings=dict(type='dict'),
            baud=dict(type='str', choices=BAUD_CHOICES, default='115200'),
            backup=dict(type='bool', default=True),
            backup_dir=dict(type='path'),
            verify=dict(type='bool', default=True),
            tmx9ctl=dict(type='path'),
        ),
        mutually_exclusive=[('profile', 'settings')],
        required_one_of=[('profile', 'settings')],
        supports_check_mode=True,
    )
    if module.params['profile']:
        configure(module, module.params['profile'])
        return
    folder = tempfile.mkdtemp(prefix='tmx9-profile-')
    try:
        path = write_private_profile(folder, module.params['settings'])
        configure(module, path)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == '__main__':
    main()
