#!/bin/sh
# The tables of storeconfig.msi, read back with msiinfo:
#   check_msi_tables.sh <msiinfo> <storeconfig.msi> <the version before's .msi> <version>
#                       <storeconfig.exe> <storeconfig-cli.exe>
set -eu
msiinfo=$1 msi=$2 previous=$3 version=$4 window=$5 cli=$6
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
# The rows of `table` (tab-separated, after the three header lines).
rows() {
  "$msiinfo" export "$1" "$2" | tail -n +4 | tr -d '\r'
}
property() {
  rows "$1" Property | awk -F '\t' -v name="$2" '$1 == name { print $2 }'
}
expect_property() {
  actual=$(property "$msi" "$1")
  [ "$actual" = "$2" ] || fail "Property $1 is '$actual', not '$2'"
}

# Every table reads back (a string the code page cannot hold does not).
for table in $("$msiinfo" tables "$msi"); do
  "$msiinfo" export "$msi" "$table" >/dev/null || fail "table $table does not read back"
done
"$msiinfo" export "$msi" _ForceCodepage | grep -q "^936	_ForceCodepage" ||
  fail "the tables are not in code page 936"

expect_property ProductName 系统配置
expect_property ProductVersion "$version"
expect_property ProductLanguage 2052
expect_property ALLUSERS 1
expect_property ARPPRODUCTICON storeconfig.ico
expect_property SecureCustomProperties "WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;STOREDIR;SAVEDSTOREDIR"
[ "$(property "$previous" ProductVersion)" = 0.9.0 ] || fail "the version before is not 0.9.0"

# One upgrade code in every version, a product code of each version's own.
upgrade=$(property "$msi" UpgradeCode)
echo "$upgrade" | grep -Eq '^\{[0-9A-F-]{36}\}$' || fail "no upgrade code: '$upgrade'"
[ "$(property "$previous" UpgradeCode)" = "$upgrade" ] || fail "the upgrade code changed"
[ "$(property "$previous" ProductCode)" != "$(property "$msi" ProductCode)" ] ||
  fail "both versions have the same product code"

# An older version is replaced, a newer one refuses this one.
# The same version rebuilt is replaced too (the maximum included: 512).
rows "$msi" Upgrade | grep -q "^$upgrade		$version		513		WIX_UPGRADE_DETECTED$" ||
  fail "no upgrade from the versions up to $version: $(rows "$msi" Upgrade)"
rows "$msi" Upgrade | grep -q "^$upgrade	$version	.*WIX_DOWNGRADE_DETECTED$" ||
  fail "no detection of the versions after $version"
rows "$msi" LaunchCondition | grep -q "^NOT WIX_DOWNGRADE_DETECTED	" ||
  fail "a newer version does not stop the install"
# The version before goes before a file is copied, so that a program of
# the same version is copied all the same.
sequence() {
  rows "$msi" InstallExecuteSequence | awk -F '\t' -v action="$1" '$1 == action { print $3 }'
}
remove=$(sequence RemoveExistingProducts)
[ -n "$remove" ] && [ "$remove" -gt "$(sequence InstallInitialize)" ] &&
  [ "$remove" -lt "$(sequence InstallFiles)" ] ||
  fail "the version before is not removed first (RemoveExistingProducts at '$remove')"

# The two programs, as built, and the shortcut to the window.
file_row() {
  rows "$msi" File | awk -F '\t' -v name="$1" '$3 == name { print $2 "\t" $4 "\t" $5 }'
}
[ "$(file_row storeconfig.exe)" = "Window	$(wc -c <"$window" | tr -d ' ')	$version.0" ] ||
  fail "File storeconfig.exe: '$(file_row storeconfig.exe)'"
[ "$(file_row storeconfig-cli.exe)" = "CommandLine	$(wc -c <"$cli" | tr -d ' ')	$version.0" ] ||
  fail "File storeconfig-cli.exe: '$(file_row storeconfig-cli.exe)'"
rows "$msi" File | awk -F '\t' '$3 == "operator-guide.html" { print $2 }' | grep -qx Guide ||
  fail "the operator's guide is not in the package"
[ "$(rows "$msi" File | wc -l)" -eq 3 ] || fail "the package holds other files"
# Both shortcuts in a Start-menu folder of the product's name.
rows "$msi" Directory | grep -q "^ProductMenuFolder	ProgramMenuFolder	系统配置$" ||
  fail "no Start-menu folder 系统配置: $(rows "$msi" Directory)"
shortcut=$(rows "$msi" Shortcut | grep "^StartMenuShortcut	")
[ "$(echo "$shortcut" | cut -f 2,3,4,5)" = "ProductMenuFolder	系统配置	Window	Complete" ] ||
  fail "Shortcut: '$shortcut'"
guide=$(rows "$msi" Shortcut | grep "^GuideShortcut	")
[ "$(echo "$guide" | cut -f 2,3,4,7)" = "ProductMenuFolder	使用说明	Guide	系统配置 使用说明" ] ||
  fail "the guide's shortcut: '$guide'"
[ "$(echo "$shortcut" | cut -f 9,12)" = "storeconfig.ico	STOREDIR" ] ||
  fail "the shortcut's icon or working folder: '$shortcut'"
[ "$(echo "$shortcut" | cut -f 7)" = "门店数据库连接设置" ] ||
  fail "the shortcut's description: '$(echo "$shortcut" | cut -f 7)'"
# The store's folder is made where it is missing.
rows "$msi" CreateFolder | grep -q "^STOREDIR	" || fail "the store folder is not made"
rows "$msi" Icon | grep -q "^storeconfig.ico	" || fail "no icon"

# STOREDIR: from the command line, else as the installed version kept it.
rows "$msi" RegLocator | grep -q "	Software\\\\storeconfig	StoreDir	" ||
  fail "the kept store folder is not looked up"
rows "$msi" Registry | grep -q "	Software\\\\storeconfig	StoreDir	\[STOREDIR\]	StoreFolder$" ||
  fail "the store folder is not kept"

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "storeconfig.msi: tables as expected"
