#!/bin/sh
# Puts a store's server address and database password in Ansible Vault:
#   sh vault.sh store-017
# asks for the two values (without echo on a terminal; otherwise they are
# one line each on standard input), and ansible-vault asks for the vault
# password (or takes ANSIBLE_VAULT_PASSWORD_FILE). Writes
# inventory/host_vars/store-017/vault.yml, encrypted as a whole. The values
# reach ansible-vault through a pipe, never a command line or a file in the
# clear.
set -eu
host=$1
here=$(cd "$(dirname "$0")" && pwd)
folder=$here/inventory/host_vars/$host
[ -d "$folder" ] || { echo "vault.sh: there is no $folder (make its vars.yml first)" >&2; exit 1; }

# One value, as a YAML string in double quotes.
ask() {
  value=
  if [ -t 0 ]; then
    printf '%s: ' "$1" >&2
    stty -echo
    IFS= read -r value || true
    stty echo
    echo >&2
  else
    IFS= read -r value || true
  fi
  [ -n "$value" ] || { echo "vault.sh: the $1 is empty" >&2; exit 1; }
  value=$(printf '%s' "$value" | sed 's/[\\"]/\\&/g')
}

ask "server address"
server=$value
ask "database password"
password=$value
printf -- '---\nstoreconfig_server: "%s"\nstoreconfig_password: "%s"\n' "$server" "$password" |
  ansible-vault encrypt --output "$folder/vault.yml"
echo "vault.sh: wrote $folder/vault.yml" >&2
