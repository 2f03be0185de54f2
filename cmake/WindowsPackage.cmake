# `cpack -G NSIS` in a Windows build folder makes the installer lexomir-<version>-win64.exe:
# the program with its DLLs and plugins under Program Files, a Start-menu shortcut and an
# uninstaller. No Dict folder goes there (the folder is not the user's to write), so the program
# keeps each user's dictionaries in %APPDATA%\Veltrano\Lexomir\Dict, seeded from the installed
# sample. `cpack -G ZIP` makes the portable copy, lexomir-<version>-win64-portable.zip: the same
# files plus Dict beside the program.
set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_SYSTEM_NAME win64)
set(CPACK_PACKAGE_FILE_NAME lexomir-${PROJECT_VERSION}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY "Veltrano Lexomir")
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY "Veltrano Lexomir")
set(CPACK_PACKAGE_EXECUTABLES lexomir "Veltrano Lexomir")

# The portable Dict stays out of the installer.
set(CPACK_COMPONENTS_ALL Unspecified)

set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME "Veltrano Lexomir")
set(CPACK_NSIS_PACKAGE_NAME "Veltrano Lexomir")
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_NSIS_INSTALLED_ICON_NAME lexomir.exe)
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/lexomir.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/lexomir.ico)
set(CPACK_NSIS_URL_INFO_ABOUT "${CPACK_PACKAGE_HOMEPAGE_URL}")
set(CPACK_NSIS_CONTACT "${CPACK_PACKAGE_CONTACT}")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MODIFY_PATH OFF)
# The licence page shows the program's own terms (UTF-8 with its byte order mark, as NSIS
# wants for text beyond the code page).
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/resources/windows/licence.txt)
# CPack's template with our changes (the .dic file type, a running program at uninstall, the
# texts in Russian): CPack takes the first NSIS.template.in on the module path.
list(PREPEND CMAKE_MODULE_PATH ${PROJECT_SOURCE_DIR}/cmake/nsis)

# Debian's makensis builds 32-bit installers by default, which a 64-bit Windows without the
# 32-bit layer (a 64-bit Wine, say) cannot run; the wrapper asks for the 64-bit Unicode stubs.
# (CPACK_NSIS_EXECUTABLE_PRE_ARGUMENTS would be the place, but CPack quotes it into one word.)
if(NOT CMAKE_HOST_WIN32)
    find_program(LEXOMIR_MAKENSIS makensis)
    if(LEXOMIR_MAKENSIS)
        file(WRITE ${PROJECT_BINARY_DIR}/makensis-amd64
            "#!/bin/sh\nexec \"${LEXOMIR_MAKENSIS}\" \"-XTarget amd64-unicode\" \"$@\"\n")
        file(CHMOD ${PROJECT_BINARY_DIR}/makensis-amd64
            PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                        WORLD_READ WORLD_EXECUTE)
        set(CPACK_NSIS_EXECUTABLE ${PROJECT_BINARY_DIR}/makensis-amd64)
    endif()
endif()

# Per generator: the zip holds the portable component as well, in one archive.
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/WindowsPackageConfig.cmake)
file(WRITE ${CPACK_PROJECT_CONFIG_FILE} [=[
if(CPACK_GENERATOR STREQUAL "NSIS")
    # One piece, no page to choose components: the install leaves the portable Dict out.
    set(CPACK_MONOLITHIC_INSTALL ON)
elseif(CPACK_GENERATOR STREQUAL "ZIP")
    set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
    set(CPACK_COMPONENTS_ALL Unspecified portable)
    set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-portable")
    set(CPACK_ARCHIVE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}")
endif()
]=])
