# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The quenlor-config authors
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type


class ModuleDocFragment(object):
    # What both modules take to find the program.
    DOCUMENTATION = r"""
options:
  executable:
    description:
      - The C(quenlor-config) program to run, when it is not the one on the
        C(PATH).
    type: path
requirements:
  - quenlor-config 1.0.0 or later on the managed host
"""
