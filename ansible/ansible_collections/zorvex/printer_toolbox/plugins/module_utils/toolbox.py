# -*- coding: utf-8 -*-
# What the modules of this collection share: the options naming the toolbox's command-line tool, and running it
# for one JSON reply.

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import json

CLI_OF_VARIANT = "/opt/zorvex/zorvex-printer-{0}/bin/printer-toolbox-{0}-cli"


def tool_options(**options):
    """The options a module takes: the tool to run (cli, or the one of variant) beside its own options."""
    argument_options = dict(
        cli=dict(type="path"),
        variant=dict(type="str", choices=["t520", "t530"], default="t520"),
    )
    argument_options.update(options)
    return argument_options


def run_tool(module, args, **run_options):
    """Runs the tool with --json and args; returns its exit status and its parsed reply. A reply that is no JSON
    ends the module as failed, with what the tool said."""
    cli = module.params["cli"] or CLI_OF_VARIANT.format(module.params["variant"])
    rc, out, err = module.run_command([cli, "--json"] + args, encoding="utf-8",
                                      environ_update={"LC_ALL": "C.UTF-8"}, **run_options)
    try:
        return rc, json.loads(out)
    except ValueError:
        module.fail_json(msg="%s gave no JSON reply (exit status %d): %s" % (cli, rc, (err or out).strip()), rc=rc)
