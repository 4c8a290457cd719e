# Loads Ansible's Jinja filters and tests in the controller's main process,
# once, before the play forks a process for each store and task. Each fork
# would otherwise load them again (Python files, imports and all) as soon as
# its task's first template uses one (the role's `when: ... | bool`), and
# pay for it in controller CPU time per store (fleet_bench.sh measures what
# this saves). It only speeds runs up: where this Ansible differs, it does
# nothing.
DOCUMENTATION = r"""
name: storeconfig_preload
type: aggregate
short_description: Loads the Jinja filters and tests once, before the play forks
description:
  - Renders one template that uses the filters and tests the storeconfig role uses, so that
    every task process forked for a store inherits them loaded.
requirements:
  - enabled in the configuration (callbacks_enabled)
"""
from ansible.plugins.callback import CallbackBase

# The filters and tests of the role's templates, Ansible's and Jinja's: each
# name is looked up among Ansible's plugins first.
TEMPLATE = (
    "{{ ('no' | bool, 1 | string | trim, none | default(1, true), 'a' is string,"
    " 'a' | hash('sha1'), 'a b' | quote, 'a/b' | basename, [[1]] | flatten,"
    " ['a'] | map('regex_replace', '^', '/') | list | join(','), [2, 1] | sort | first,"
    " [{'a': 1}] | map(attribute='a') | list | length) }}"
)


class CallbackModule(CallbackBase):
    CALLBACK_VERSION = 2.0
    CALLBACK_TYPE = "aggregate"
    CALLBACK_NAME = "storeconfig_preload"
    CALLBACK_NEEDS_ENABLED = True

    def v2_playbook_on_start(self, playbook):
        try:
            from ansible.parsing.dataloader import DataLoader
            from ansible.template import Templar

            Templar(loader=DataLoader()).template(TEMPLATE)
        except Exception:  # a speed-up only: the play runs as it would without it
            pass
