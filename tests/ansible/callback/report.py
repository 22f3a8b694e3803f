# Keeps what a playbook run did as JSON, for the test to judge: each task's result per host
# (a loop's items under "results"), and the recap's counts. The file is $TMX9_ANSIBLE_REPORT.
from __future__ import absolute_import, division, print_function
__metaclass__ = type

import json
import os

from ansible.plugins.callback import CallbackBase


class CallbackModule(CallbackBase):
    CALLBACK_VERSION = 2.0
    CALLBACK_TYPE = 'aggregate'
    CALLBACK_NAME = 'report'
    CALLBACK_NEEDS_ENABLED = True

    def __init__(self):
        super(CallbackModule, self).__init__()
        self.tasks = []

    def _keep(self, result, **_):
        self.tasks.append(dict(task=result._task.get_name(), host=result._host.get_name(),
                               result=result._result))

    v2_runner_on_ok = v2_runner_on_failed = v2_runner_on_skipped = _keep

    def v2_runner_on_unreachable(self, result, **_):
        self._keep(result)

    def v2_playbook_on_stats(self, stats):
        hosts = sorted(stats.processed.keys())
        with open(os.environ['TMX9_ANSIBLE_REPORT'], 'w') as report:
            json.dump(dict(tasks=self.tasks,
                           stats=dict((h, stats.summarize(h)) for h in hosts)), report)
