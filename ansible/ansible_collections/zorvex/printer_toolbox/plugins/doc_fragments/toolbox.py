# -*- coding: utf-8 -*-
# The options every module of this collection has: which command-line tool of the toolbox it runs.

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):
    DOCUMENTATION = r"""
options:
  cli:
    description: The command-line tool to run. Default the one of I(variant).
    type: path
  variant:
    description: The installed edition whose tool is run when I(cli) is not given.
    type: str
    choices: [t520, t530]
    default: t520
"""
