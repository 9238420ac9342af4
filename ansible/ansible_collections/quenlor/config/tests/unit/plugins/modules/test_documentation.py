# -*- coding: utf-8 -*-
# Copyright: (c) 2026, The quenlor-config authors
# GNU General Public License v3.0+ (see COPYING or https://www.gnu.org/licenses/gpl-3.0.txt)

from __future__ import absolute_import, division, print_function

__metaclass__ = type

import pytest
import yaml

from ansible_collections.quenlor.config.plugins.doc_fragments import quenlor
from ansible_collections.quenlor.config.plugins.modules import qlconfig, qlconfig_info

FRAGMENT = yaml.safe_load(quenlor.ModuleDocFragment.DOCUMENTATION)


@pytest.mark.parametrize(
    "module, check_mode, diff_mode",
    [(qlconfig, "full", "full"), (qlconfig_info, "full", "none")],
    ids=["qlconfig", "qlconfig_info"],
)
def test_the_documentation_says_what_the_module_takes(module, check_mode, diff_mode):
    doc = yaml.safe_load(module.DOCUMENTATION)
    assert isinstance(yaml.safe_load(module.RETURN), dict)
    assert doc["attributes"]["check_mode"]["support"] == check_mode
    assert doc["attributes"]["diff_mode"]["support"] == diff_mode
    assert doc["extends_documentation_fragment"] == ["quenlor.config.quenlor"]
    options = dict(doc["options"], **FRAGMENT["options"])
    assert sorted(options) == sorted(module.ARGUMENT_SPEC)
    for name, spec in module.ARGUMENT_SPEC.items():
        assert options[name]["type"] == spec["type"], name
        assert options[name].get("required", False) == spec.get("required", False), name
        assert options[name].get("default") == spec.get("default"), name
    name = "quenlor.config." + doc["module"]
    for task in yaml.safe_load(module.EXAMPLES):
        if name in task:
            assert set(task[name]) <= set(options), task["name"]
