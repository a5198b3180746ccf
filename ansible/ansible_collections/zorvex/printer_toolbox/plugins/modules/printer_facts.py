# -*- coding: utf-8 -*-
# Facts about the Zorvex printers installed on a machine, from the toolbox's command-line tool.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: printer_facts
short_description: Facts about the installed Zorvex printers
description:
  - Runs C(facts) of the printer toolbox's command-line tool and returns its printers as the fact
    C(zorvex_installed_printers), each with name, model, connection, port, features and whether it is reachable now.
  - Changes nothing; runs in check mode too.
extends_documentation_fragment:
  - zorvex.printer_toolbox.toolbox
options:
  printer:
    description: Only this installed printer.
    type: str
"""

EXAMPLES = r"""
- zorvex.printer_toolbox.printer_facts:
- ansible.builtin.debug:
    msg: "{{ zorvex_installed_printers | selectattr('reachable') | map(attribute='name') | list }}"
"""

RETURN = r"""
ansible_facts:
  description: C(zorvex_installed_printers), the list of installed printers.
  type: dict
  returned: success
"""

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.zorvex.printer_toolbox.plugins.module_utils.toolbox import run_tool, tool_options


def main():
    module = AnsibleModule(
        argument_spec=tool_options(printer=dict(type="str")),
        supports_check_mode=True,
    )
    args = ["facts"]
    if module.params["printer"]:
        args += ["--printer", module.params["printer"]]
    rc, reply = run_tool(module, args)
    if not reply.get("ok"):
        module.fail_json(msg=reply.get("message") or reply.get("code"), code=reply.get("code"), rc=rc)
    module.exit_json(changed=False, ansible_facts={"zorvex_installed_printers": reply.get("printers", [])})


if __name__ == "__main__":
    main()
