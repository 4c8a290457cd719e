#!/bin/sh
# Changes one secret in the stores' Ansible Vault files, keeping the rest:
#   sh revault.sh server               the chain's server address, for every store
#   sh revault.sh password store-017   one store's database password
# The stores are the inventory's group "stores" (-i INVENTORY, by default
# the inventory beside this script); each has its vault.yml from vault.sh.
# The new value is asked once (without echo on a terminal; otherwise one
# line on standard input), the vault password once (or taken from
# ANSIBLE_VAULT_PASSWORD_FILE), and nothing else: every other value of each
# file stays as it is. Every file is read before the first is written, so
# that a store whose file is missing or does not open changes nothing; each
# file is replaced whole, encrypted. No value is ever written in the clear,
# to a file or a command line.
# It runs in the Python that ansible-vault runs in, with Ansible's own
# vault and inventory code.
set -eu
vault=$(command -v ansible-vault) || { echo "revault.sh: there is no ansible-vault" >&2; exit 1; }
interpreter=$(sed -n '1s/^#! *//p' "$vault")
REVAULT_HERE=$(cd "$(dirname "$0")" && pwd)
export REVAULT_HERE
program=$(cat <<'PY'
import argparse
import getpass
import os
import sys
import tempfile

import yaml
from ansible import constants as C
from ansible.cli import CLI
from ansible.errors import AnsibleError
from ansible.inventory.manager import InventoryManager
from ansible.parsing.dataloader import DataLoader
from ansible.parsing.vault import VaultLib

KEYS = {"server": ("storeconfig_server", "server address"),
        "password": ("storeconfig_password", "database password")}


def fail(message):
    print("revault.sh: " + message, file=sys.stderr)
    sys.exit(1)


def ask(what):
    if sys.stdin.isatty():
        value = getpass.getpass(what + ": ")
    else:
        value = sys.stdin.readline().rstrip("\r\n")
    if not value:
        fail("the %s is empty" % what)
    return value


def main():
    here = os.environ["REVAULT_HERE"]
    parser = argparse.ArgumentParser(
        prog="revault.sh", description="Changes one secret in the stores' Ansible Vault files")
    parser.add_argument("setting", choices=sorted(KEYS))
    parser.add_argument("store", nargs="?", help="the store, for its password")
    parser.add_argument("-i", "--inventory", default=os.path.join(here, "inventory"))
    arguments = parser.parse_args()
    key, what = KEYS[arguments.setting]
    if arguments.setting == "password" and not arguments.store:
        parser.error("a password is one store's: name the store")
    if arguments.setting == "server" and arguments.store:
        parser.error("the server address is the whole chain's: name no store")

    loader = DataLoader()
    inventory = InventoryManager(loader=loader, sources=[arguments.inventory])
    stores = sorted(host.name for host in inventory.get_hosts("stores"))
    if arguments.store:
        if arguments.store not in stores:
            fail("%s is not a store of %s" % (arguments.store, arguments.inventory))
        stores = [arguments.store]
    if not stores:
        fail("%s has no stores" % arguments.inventory)
    inventory_folder = arguments.inventory if os.path.isdir(arguments.inventory) else \
        os.path.dirname(arguments.inventory)
    files = {store: os.path.join(inventory_folder, "host_vars", store, "vault.yml")
             for store in stores}
    missing = [store for store, path in files.items() if not os.path.isfile(path)]
    if missing:
        fail("no vault.yml for %s (make it with vault.sh first)" % ", ".join(missing))

    value = ask(what)
    secrets = CLI.setup_vault_secrets(loader, vault_ids=[],
                                      ask_vault_pass=not C.DEFAULT_VAULT_PASSWORD_FILE)
    vault = VaultLib(secrets)
    changed = {}
    for store, path in files.items():
        try:
            with open(path, "rb") as source:
                plain, vault_id, secret = vault.decrypt_and_get_vault_id(source.read(), filename=path)
        except (AnsibleError, OSError) as e:
            fail("%s does not open: %s" % (path, e))
        settings = yaml.safe_load(plain) or {}
        if not isinstance(settings, dict):
            fail("%s holds no variables" % path)
        settings[key] = value
        text = "---\n" + yaml.safe_dump(settings, allow_unicode=True, default_flow_style=False,
                                         sort_keys=False, width=1000)
        changed[path] = vault.encrypt(text, secret, vault_id=vault_id)

    for path, encrypted in changed.items():
        folder = os.path.dirname(path)
        handle, temporary = tempfile.mkstemp(dir=folder, prefix=".vault.yml.")
        try:
            with os.fdopen(handle, "wb") as target:
                target.write(encrypted)
                target.flush()
                os.fsync(target.fileno())
            os.replace(temporary, path)
        except BaseException:
            os.unlink(temporary)
            raise
    print("revault.sh: wrote the %s into %d vault file%s" %
          (what, len(changed), "" if len(changed) == 1 else "s"), file=sys.stderr)


if __name__ == "__main__":
    main()
PY
)
# shellcheck disable=SC2086 # the interpreter's line may hold an option
exec $interpreter -c "$program" "$@"
