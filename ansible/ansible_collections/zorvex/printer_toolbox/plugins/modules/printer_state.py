# -*- coding: utf-8 -*-
# Desired state of one Zorvex printer (and of the watermark definitions) through the toolbox's command-line tool.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

DOCUMENTATION = r"""
module: printer_state
short_description: Bring a Zorvex printer to a desired state
description:
  - Runs C(apply) of the printer toolbox's command-line tool with the state given as module options. Every
    section (network settings, network security, watermark choice, identity, watermark definitions) is read
    first and written only when it differs, so a second run reports no change and sends nothing to the printer.
  - In check mode the tool reads and reports what would change and writes nothing.
  - With diff mode each changed section shows its before and after. Passwords are never shown, only whether
    they differ.
  - The password of the identity reaches the tool on its standard input, never on its command line.
extends_documentation_fragment:
  - zorvex.printer_toolbox.toolbox
options:
  printer:
    description: The installed printer (its name in C(list)) the printer options apply to.
    type: str
  network:
    description: IP settings of the interface the printer is on.
    type: dict
    suboptions:
      mode: {description: Address source., type: str, required: true, choices: [dhcp, static]}
      ip: {description: IP address (static)., type: str}
      mask: {description: Subnet mask (static)., type: str}
      gateway: {description: Default gateway (static)., type: str}
      dns1: {description: Preferred DNS server., type: str}
      dns2: {description: Alternate DNS server., type: str}
      wins1: {description: Preferred WINS server (not LX models)., type: str}
      wins2: {description: Alternate WINS server (not LX models)., type: str}
  netsec:
    description: Network security protection.
    type: str
    choices: ['on', 'off']
  watermark:
    description: The watermark definition the printer prints with; an empty string for none.
    type: str
  identity:
    description: The identity the print path authenticates with.
    type: dict
    suboptions:
      user: {description: User name., type: str, required: true}
      password: {description: Password., type: str}
      password_file: {description: A file on the managed machine whose first line is the password., type: path}
      minutes: {description: Minutes it stays valid., type: int, choices: [10, 30, 60, 360, 1440], default: 30}
  watermarks:
    description:
      - Watermark definitions by name, each with any of C(text), C(font), C(form), C(size), C(density),
        C(angle), C(pos). Fields not given keep their stored value (a new definition's default).
    type: dict
notes:
  - Supports check mode and diff mode.
"""

EXAMPLES = r"""
- name: Office printer on a fixed address, with the Draft watermark
  zorvex.printer_toolbox.printer_state:
    printer: Office
    network: {mode: static, ip: 192.168.8.20, mask: 255.255.255.0, gateway: 192.168.8.1}
    watermark: Draft
    watermarks:
      Draft: {text: DRAFT, size: 48}
"""

RETURN = r"""
changed:
  description: Whether a section changed (in check mode, would change).
  type: bool
  returned: always
code:
  description: The tool's machine code of the outcome (ok, refused, no_answer, not_connected, ...).
  type: str
  returned: always
result:
  description: The tool's reply, every section with ok, code, message, changed and diff.
  type: dict
  returned: always
"""

import json

from ansible.module_utils.basic import AnsibleModule
from ansible_collections.zorvex.printer_toolbox.plugins.module_utils.toolbox import run_tool, tool_options

NETWORK_KEYS = ("mode", "ip", "mask", "gateway", "dns1", "dns2", "wins1", "wins2")


def desired_state(params):
    state = {}
    if params["watermarks"]:
        state["watermarks"] = params["watermarks"]
    printer = {}
    if params["network"]:
        printer["network"] = dict((k, params["network"][k]) for k in NETWORK_KEYS if params["network"][k] is not None)
    if params["netsec"] is not None:
        printer["netsec"] = params["netsec"]
    if params["watermark"] is not None:
        printer["watermark"] = params["watermark"]
    if params["identity"]:
        identity = dict((k, v) for k, v in params["identity"].items() if v is not None)
        printer["identity"] = identity
    if printer:
        state["printers"] = {params["printer"]: printer}
    return state


def section_diffs(reply):
    """One diff per changed section, with the section as its header."""
    diffs = []

    def add(where, section):
        if section.get("changed"):
            diff = section.get("diff", {})
            diffs.append({
                "before_header": where,
                "after_header": where,
                "before": json.dumps(diff.get("before"), indent=2, sort_keys=True, ensure_ascii=False) + "\n",
                "after": json.dumps(diff.get("after"), indent=2, sort_keys=True, ensure_ascii=False) + "\n",
            })

    for name, section in sorted(reply.get("watermarks", {}).items()):
        add("watermarks." + name, section)
    for name, sections in sorted(reply.get("printers", {}).items()):
        for key, section in sorted(sections.items()):
            add("printers.%s.%s" % (name, key), section)
    return diffs


def main():
    module = AnsibleModule(
        argument_spec=tool_options(
            printer=dict(type="str"),
            network=dict(
                type="dict",
                options=dict(
                    mode=dict(type="str", required=True, choices=["dhcp", "static"]),
                    ip=dict(type="str"),
                    mask=dict(type="str"),
                    gateway=dict(type="str"),
                    dns1=dict(type="str"),
                    dns2=dict(type="str"),
                    wins1=dict(type="str"),
                    wins2=dict(type="str"),
                ),
                required_if=[("mode", "static", ("ip", "mask", "gateway"))],
            ),
            netsec=dict(type="str", choices=["on", "off"]),
            watermark=dict(type="str"),
            identity=dict(
                type="dict",
                options=dict(
                    user=dict(type="str", required=True),
                    password=dict(type="str", no_log=True),
                    password_file=dict(type="path"),
                    minutes=dict(type="int", choices=[10, 30, 60, 360, 1440], default=30),
                ),
                mutually_exclusive=[("password", "password_file")],
                required_one_of=[("password", "password_file")],
            ),
            watermarks=dict(type="dict"),
        ),
        required_by={"network": "printer", "netsec": "printer", "watermark": "printer", "identity": "printer"},
        required_one_of=[("network", "netsec", "watermark", "identity", "watermarks")],
        supports_check_mode=True,
    )
    params = module.params
    args = ["apply"]
    if module.check_mode:
        args.append("--check")
    args.append("-")
    # The state (with any password) goes in on standard input.
    rc, reply = run_tool(module, args, data=json.dumps(desired_state(params)), binary_data=True)

    result = dict(changed=bool(reply.get("changed")), code=reply.get("code"), rc=rc, result=reply)
    if module._diff:
        result["diff"] = section_diffs(reply)
    if not reply.get("ok"):
        where = reply.get("detail")
        msg = reply.get("message") or reply.get("code")
        module.fail_json(msg="%s: %s" % (where, msg) if where else msg, **result)
    module.exit_json(**result)


if __name__ == "__main__":
    main()
