# The operator's guide as one HTML page (its pictures inside), made with
# Debian's python3-markdown: the page the MSI puts beside the programs and
# the Debian package opens from the menu entry "使用说明".
find_program(STORECONFIG_PYTHON3 python3 HINTS /usr/bin REQUIRED)
set(STORECONFIG_GUIDE_HTML ${CMAKE_BINARY_DIR}/operator-guide.html)
file(GLOB guide_pictures ${PROJECT_SOURCE_DIR}/docs/images/*.png)
add_custom_command(
  OUTPUT ${STORECONFIG_GUIDE_HTML}
  COMMAND ${STORECONFIG_PYTHON3} ${PROJECT_SOURCE_DIR}/packaging/guide_html.py
          ${PROJECT_SOURCE_DIR}/docs/operator-guide.zh_CN.md ${STORECONFIG_GUIDE_HTML}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/guide_html.py
          ${PROJECT_SOURCE_DIR}/docs/operator-guide.zh_CN.md ${guide_pictures}
  COMMENT "Making the operator's guide in HTML"
  VERBATIM)
add_custom_target(operator_guide_html ALL DEPENDS ${STORECONFIG_GUIDE_HTML})
