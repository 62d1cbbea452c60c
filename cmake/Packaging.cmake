# What a user installs: the man pages, the shell completions and the licence
# files beside the programs' own install rules, and CPack's settings for the
# Debian package (Linux) and the zip (Windows). scripts/package.sh drives it.
#
# Included from the top CMakeLists.txt after the targets exist.

set(CPACK_PACKAGE_NAME orvane-mp3)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Orvane developers")
set(CPACK_PACKAGE_CONTACT "The Orvane developers <developers@orvane.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "MP3 encoder plug-in for the Orvane player, with its tools")
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # The zip: a folder named after the archive with everything flat in it, as
  # a Windows user expects; the LAME DLL with its source record and licence.
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(orvane_width win64)
    set(orvane_bits 64)
    set(orvane_other win32)
    set(orvane_other_bits 32)
  else()
    set(orvane_width win32)
    set(orvane_bits 32)
    set(orvane_other win64)
    set(orvane_other_bits 64)
  endif()
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME ${CPACK_PACKAGE_NAME}-${PROJECT_VERSION}-${orvane_width})
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
  get_filename_component(orvane_lame_dir "${ORVANE_LAME_DLL}" DIRECTORY)
  # Written by scripts/build-lame-dll.sh beside the DLL; OPTIONAL so that a
  # DLL named by hand still installs, and the zip check then says what lacks.
  install(FILES
      ${orvane_lame_dir}/LAME-SOURCE.txt ${orvane_lame_dir}/LAME-COPYING.txt
      ${orvane_lame_dir}/LAME-LICENSE.txt
    DESTINATION . OPTIONAL)
  # The libraries linked into the two programs: where each came from, and
  # its licence texts (scripts/build-win-libs.sh writes them beside the
  # prefix).
  install(FILES ${ORVANE_WIN_LIBS}/SOURCES.txt DESTINATION . RENAME LIBRARIES-SOURCE.txt)
  install(DIRECTORY ${ORVANE_WIN_LIBS}/licences/ DESTINATION licences)
  # lame_enc.dll is installed as a file, not as a target, so CPack's strip
  # passes it by; it carries the debug information of the libraries it was
  # linked from.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${ORVANE_INSTALL_PLUGINDIR}/lame_enc.dll\"
        COMMAND_ERROR_IS_FATAL ANY)
    endif()")
  # The source archive that goes with the zip (scripts/package.sh makes it
  # before the zip and names it here, with its SHA-256).
  set(ORVANE_SOURCE_ARCHIVE "" CACHE STRING "File name of the source archive that goes with the zip")
  set(ORVANE_SOURCE_ARCHIVE_SHA256 "" CACHE STRING "The source archive's SHA-256")
  # One template line each, so that every line gets Notepad's line end.
  if(ORVANE_SOURCE_ARCHIVE AND ORVANE_SOURCE_ARCHIVE_SHA256 MATCHES "^[0-9a-f]+$")
    set(orvane_source_where "published beside it")
    set(orvane_source_name "${ORVANE_SOURCE_ARCHIVE}")
    set(orvane_source_hash "SHA-256 ${ORVANE_SOURCE_ARCHIVE_SHA256}")
  else()
    set(orvane_source_where "which scripts/package.sh makes")
    set(orvane_source_name "(none named: this zip was built by hand, not by")
    set(orvane_source_hash "scripts/package.sh, which names the archive here)")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/doc/INSTALL.txt.in ${CMAKE_BINARY_DIR}/INSTALL.txt @ONLY
    NEWLINE_STYLE CRLF)
  # The project's own licence, in Notepad's line ends as INSTALL.txt.
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/LICENSE.txt @ONLY NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/INSTALL.txt ${CMAKE_BINARY_DIR}/LICENSE.txt DESTINATION .)
else()
  # orvane_install_built TARGET DESTINATION FILE...: installs files that
  # TARGET makes in the build tree. A tree in which only some targets were
  # built (cmake --build --target) still installs: the files that are not
  # there are left out, and the install says so and how to make them.
  function(orvane_install_built target destination)
    install(CODE "
      foreach(file ${ARGN})
        if(NOT EXISTS \"\${file}\")
          message(STATUS \"Not installing \${file}: not built (cmake --build ${CMAKE_BINARY_DIR} --target ${target})\")
        endif()
      endforeach()")
    install(FILES ${ARGN} DESTINATION ${destination} OPTIONAL)
  endfunction()

  # The man pages from their scdoc sources, compressed as Debian wants them.
  find_program(ORVANE_SCDOC scdoc)
  find_program(ORVANE_GZIP gzip REQUIRED)
  if(ORVANE_SCDOC)
    set(orvane_man_pages)
    foreach(page orvane-encode orvane-tags)
      set(source ${PROJECT_SOURCE_DIR}/man/${page}.1.scd)
      set(output ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
      add_custom_command(OUTPUT ${output}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND sh -c "\"$0\" <\"$1\" | \"$2\" -9n >\"$3\"" ${ORVANE_SCDOC} ${source} ${ORVANE_GZIP} ${output}
        DEPENDS ${source}
        COMMENT "Making the man page ${page}(1)"
        VERBATIM)
      list(APPEND orvane_man_pages ${output})
    endforeach()
    add_custom_target(orvane_man_pages ALL DEPENDS ${orvane_man_pages})
    orvane_install_built(orvane_man_pages ${CMAKE_INSTALL_MANDIR}/man1 ${orvane_man_pages})
  else()
    message(STATUS "scdoc not found: no man pages (scripts/setup.sh encode installs it)")
    install(CODE "message(STATUS \"Not installing the man pages: scdoc was not found when the tree was configured\")")
  endif()

  install(FILES ${PROJECT_SOURCE_DIR}/completion/orvane-encode.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME orvane-encode)
  install(FILES ${PROJECT_SOURCE_DIR}/completion/orvane-tags.bash
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME orvane-tags)
  install(FILES ${PROJECT_SOURCE_DIR}/completion/_orvane-encode ${PROJECT_SOURCE_DIR}/completion/_orvane-tags
    DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)

  # Debian's documentation folder: the copyright file as it is, the changelog
  # compressed.
  set(orvane_docdir ${CMAKE_INSTALL_DATADIR}/doc/${CPACK_PACKAGE_NAME})
  set(orvane_changelog ${CMAKE_BINARY_DIR}/changelog.gz)
  add_custom_command(OUTPUT ${orvane_changelog}
    COMMAND sh -c "\"$0\" -9n <\"$1\" >\"$2\"" ${ORVANE_GZIP} ${PROJECT_SOURCE_DIR}/doc/changelog ${orvane_changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/changelog
    VERBATIM)
  add_custom_target(orvane_changelog ALL DEPENDS ${orvane_changelog})
  install(FILES ${PROJECT_SOURCE_DIR}/doc/copyright DESTINATION ${orvane_docdir})
  orvane_install_built(orvane_changelog ${orvane_docdir} ${orvane_changelog})

  set(CPACK_GENERATOR DEB)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION sound)
  set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
  # The extended description; CPack puts the summary before it as the
  # synopsis and indents the lines.
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "The plug-in that the Orvane player loads to encode MP3 files through the
LAME encoder library, with two programs: orvane-encode encodes WAV, AIFF
and FLAC files through the plug-in as the player does, with tags and
ReplayGain; orvane-tags shows and edits the APEv2 and ID3v1 tags at the
end of a file and adds ReplayGain items to MP3 files.")
  # The run-time dependencies from what the binaries link (dpkg-shlibdeps);
  # the plug-in and the encoder library are loaded at run time, not linked.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
endif()

include(CPack)
