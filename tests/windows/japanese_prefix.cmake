# Makes the Wine prefix of the code-page tests:
#   cmake -DLOCALE_DIR=<dir> -DWINE_RUN=<wine-run> -DPREFIX=<prefix>
#         -P japanese_prefix.cmake
# Compiles the ja_JP.UTF-8 locale into LOCALE_DIR (from the system's locale
# sources), then starts the prefix once under it, so that Wine writes code
# page 932 into the prefix's settings.

cmake_minimum_required(VERSION 3.25)

set(locale ${LOCALE_DIR}/ja_JP.UTF-8)
if(NOT EXISTS ${locale}/LC_CTYPE)
  find_program(LOCALEDEF localedef REQUIRED)
  file(MAKE_DIRECTORY ${LOCALE_DIR})
  # localedef also reports mere warnings with a non-zero status: the
  # compiled locale is what counts.
  execute_process(COMMAND ${LOCALEDEF} -i ja_JP -f UTF-8 ${locale} ERROR_VARIABLE errors)
  if(NOT EXISTS ${locale}/LC_CTYPE)
    message(FATAL_ERROR "localedef could not compile ja_JP.UTF-8 (Debian package locales): "
                        "${errors}")
  endif()
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env EKZIP_WINEPREFIX=${PREFIX} LOCPATH=${LOCALE_DIR}
          LC_ALL=ja_JP.UTF-8 ${WINE_RUN} cmd /c exit 0
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the prefix ${PREFIX} could not be started (status ${status})")
endif()
