#!/usr/bin/python3
# The store's config.ini and menu entry in one module call: storeconfig-cli
# apply (check, set all six values in one replacement of the file unless the
# check finds it damaged, check again; one JSON document), then
# storeconfig-cli launcher. The address and the password are parameters
# that Ansible keeps out of every log (no_log); they reach storeconfig-cli
# on its standard input only.
DOCUMENTATION = r"""
module: storeconfig_apply
short_description: Sets a store's config.ini with storeconfig-cli apply, and its menu entry
description:
  - Runs C(storeconfig-cli apply) with the four plain values as arguments and the server
    address and the password on standard input, then C(storeconfig-cli launcher).
  - Returns the apply document and sets it as the fact C(storeconfig_check); fails with the
    document's failure where the file is not as the client application needs it.
  - In check mode, apply runs with C(--dry-run) and the menu entry is written into a scratch
    folder and compared with the menu's.
options:
  cli: {type: str, default: storeconfig-cli}
  dir: {type: path, required: true}
  unit: {type: str, default: ""}
  store: {type: str, default: ""}
  database: {type: str, default: ""}
  user: {type: str, default: ""}
  server: {type: str, default: "", no_log: true}
  password: {type: str, default: "", no_log: true}
  owner: {type: str, default: ""}
  group: {type: str, default: ""}
  mode: {type: str, default: ""}
  menu: {type: str, default: ""}
  menu_name: {type: str, default: ""}
"""
import filecmp
import json
import os
import shutil
import tempfile

from ansible.module_utils.basic import AnsibleModule


def main():
    module = AnsibleModule(
        argument_spec=dict(
            cli=dict(type="str", default="storeconfig-cli"),
            dir=dict(type="path", required=True),
            unit=dict(type="str", default=""),
            store=dict(type="str", default=""),
            database=dict(type="str", default=""),
            user=dict(type="str", default=""),
            server=dict(type="str", default="", no_log=True),
            password=dict(type="str", default="", no_log=True),
            owner=dict(type="str", default=""),
            group=dict(type="str", default=""),
            mode=dict(type="str", default=""),
            menu=dict(type="str", default=""),
            menu_name=dict(type="str", default=""),
        ),
        supports_check_mode=True,
    )
    p = module.params
    # An address left out of the vault would be saved empty.
    if not p["server"]:
        document = {"ok": False, "failure": "storeconfig_server is not set for this store "
                                            "(it belongs in Ansible Vault)"}
        module.fail_json(msg=document["failure"], storeconfig_check=document)
    # The values in UTF-8, whatever the store PC's locale.
    environment = {"LC_ALL": "C.UTF-8"}
    argv = [p["cli"], "--dir", p["dir"], "apply"]
    if module.check_mode:
        argv.append("--dry-run")
    for option in ("owner", "group", "mode"):
        if p[option]:
            argv += ["--" + option, p[option]]
    argv += ["UNITNAME=" + p["unit"], "STORENAME=" + p["store"], "DATABASEL=" + p["database"],
             "USERIDSAL=" + p["user"], "SERVERIPL", "USERPASSL"]
    rc, out, err = module.run_command(argv, data=p["server"] + "\n" + p["password"],
                                      binary_data=True, environ_update=environment)
    try:
        document = json.loads(out)
    except ValueError:
        document = {"ok": False,
                    "failure": err.strip() or "storeconfig-cli apply printed no document (exit %d)" % rc}
    result = {"changed": bool(document.get("changed")), "storeconfig_check": document}
    if not document.get("ok"):
        module.fail_json(msg=document.get("failure", "storeconfig-cli apply failed"), **result)

    # The operator saves config.ini from the window, as the store's user.
    if p["menu"]:
        launcher = [p["cli"], "--dir", p["dir"], "launcher", "--name", p["menu_name"], "--output"]
        if module.check_mode:
            scratch = tempfile.mkdtemp()
            try:
                rc, out, err = module.run_command(launcher + [scratch], environ_update=environment)
                if rc != 0:
                    module.fail_json(msg=err.strip() or "storeconfig-cli launcher failed", **result)
                for name in os.listdir(scratch):
                    entry = os.path.join(p["menu"], name)
                    if not os.path.isfile(entry) or not filecmp.cmp(os.path.join(scratch, name),
                                                                     entry, shallow=False):
                        result["changed"] = True
            finally:
                shutil.rmtree(scratch, ignore_errors=True)
        else:
            rc, out, err = module.run_command(launcher + [p["menu"]], environ_update=environment)
            if rc != 0:
                module.fail_json(msg=err.strip() or "storeconfig-cli launcher failed", **result)
            if out.startswith("changed"):
                result["changed"] = True
    module.exit_json(ansible_facts={"storeconfig_check": document}, **result)


if __name__ == "__main__":
    main()
