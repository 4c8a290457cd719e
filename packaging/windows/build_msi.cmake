# Builds the Windows installer from storeconfig.wxs with msitools:
#   cmake -DWXS=<storeconfig.wxs> -DVERSION=<x.y.z> -DWINDOW=<storeconfig.exe>
#         -DCLI=<storeconfig-cli.exe> -DICON=<storeconfig.ico> -DGUIDE=<.html> -DOUTPUT=<.msi>
#         -DWIXL=<wixl> -DMSIBUILD=<msibuild>
#         [-DPKCS12=<.p12> -DPASSWORD_FILE=<file> -DOSSLSIGNCODE=<osslsigncode>
#          -DTIMESTAMP_URL=<url>] [-DREFUSE=<script>] -P build_msi.cmake
# With a certificate, the package is signed once it is made. REFUSE names
# the script that stops a package of the example codec key or value marker
# (cmake/BuildSettings.cmake writes it).
cmake_minimum_required(VERSION 3.25)
if(REFUSE)
  include(${REFUSE})
endif()

# The name of the product, of its Start-menu folder and of its shortcut, as
# the window's caption, and what the shortcut's tip says; the name and tip
# of the guide's shortcut.
set(display_name "系统配置")
set(description "门店数据库连接设置")
set(guide_name "使用说明")
set(guide_description "系统配置 使用说明")

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  # wixl reports parts of WiX it leaves out; only a failure counts.
  if(NOT code EQUAL 0)
    message(FATAL_ERROR "${ARGV0} failed (${code}):\n${out}${err}")
  endif()
endfunction()

# wixl finds the files by their names, in the folder it runs in.
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
get_filename_component(output_name ${OUTPUT} NAME_WE)
set(stage ${output_dir}/${output_name}.stage)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})
file(COPY_FILE ${WINDOW} ${stage}/storeconfig.exe)
file(COPY_FILE ${CLI} ${stage}/storeconfig-cli.exe)
file(COPY_FILE ${ICON} ${stage}/storeconfig.ico)
file(COPY_FILE ${GUIDE} ${stage}/operator-guide.html)
file(REMOVE ${OUTPUT})
run(${WIXL} --arch x64 -D Version=${VERSION} -o ${OUTPUT} ${WXS} WORKING_DIRECTORY ${stage})

# The tables in code page 936, then the Chinese names.
file(WRITE ${stage}/codepage.idt "\r\n\r\n936\t_ForceCodepage\r\n")
run(${MSIBUILD} ${OUTPUT} -i ${stage}/codepage.idt)
run(${MSIBUILD} ${OUTPUT} -q
    "UPDATE `Property` SET `Value` = '${display_name}' WHERE `Property` = 'ProductName'")
run(${MSIBUILD} ${OUTPUT} -q
    "UPDATE `Shortcut` SET `Name` = '${display_name}', `Description` = '${description}' WHERE `Shortcut` = 'StartMenuShortcut'")
run(${MSIBUILD} ${OUTPUT} -q
    "UPDATE `Shortcut` SET `Name` = '${guide_name}', `Description` = '${guide_description}' WHERE `Shortcut` = 'GuideShortcut'")
run(${MSIBUILD} ${OUTPUT} -q
    "UPDATE `Directory` SET `DefaultDir` = '${display_name}' WHERE `Directory` = 'ProductMenuFolder'")
# A package of the same version, rebuilt, replaces the installed one
# instead of installing beside it (the versions before up to this one
# included); and the version before goes first, so that the rebuilt
# programs are copied even where their version equals the installed ones'.
# (Attributes is part of the Upgrade table's key: the row is made anew.)
file(READ ${WXS} wxs_text)
string(REGEX MATCH "UpgradeCode=\"([0-9A-F-]+)\"" ignored "${wxs_text}")
set(upgrade_code "{${CMAKE_MATCH_1}}")
run(${MSIBUILD} ${OUTPUT} -q "DELETE FROM `Upgrade` WHERE `ActionProperty` = 'WIX_UPGRADE_DETECTED'")
# 513: migrate the features' states, and the maximum version included.
run(${MSIBUILD} ${OUTPUT} -q
    "INSERT INTO `Upgrade` (`UpgradeCode`, `VersionMax`, `Attributes`, `ActionProperty`) VALUES ('${upgrade_code}', '${VERSION}', 513, 'WIX_UPGRADE_DETECTED')")
run(${MSIBUILD} ${OUTPUT} -q
    "UPDATE `InstallExecuteSequence` SET `Sequence` = 1501 WHERE `Action` = 'RemoveExistingProducts'")
# wixl leaves the files' versions out: the programs carry the product's,
# which Windows Installer compares with a file already in place.
run(${MSIBUILD} ${OUTPUT} -q "UPDATE `File` SET `Version` = '${VERSION}.0'")
# wixl has no Secure: the store folder is made one of the properties an
# install that runs with raised rights takes from the command line.
# (Not through run(), whose arguments would split at the semicolons.)
execute_process(
  COMMAND ${MSIBUILD} ${OUTPUT} -q
          "UPDATE `Property` SET `Value` = 'WIX_DOWNGRADE_DETECTED;WIX_UPGRADE_DETECTED;STOREDIR;SAVEDSTOREDIR' WHERE `Property` = 'SecureCustomProperties'"
  RESULT_VARIABLE code)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "${MSIBUILD} failed (${code}) to make the store folder secure")
endif()
file(REMOVE_RECURSE ${stage})
if(PKCS12)
  include(${CMAKE_CURRENT_LIST_DIR}/sign.cmake)
  storeconfig_sign_file(${OUTPUT})
endif()
