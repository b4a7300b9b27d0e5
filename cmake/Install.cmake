# What `cmake --install` lays out and what CPack packs: the two programs, their
# private library folder, and what a Linux desktop needs to offer the program.
include(GNUInstallDirs)

install(TARGETS vexley vexley-cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS vexley_cli_full vexleyfilters vexley_textures
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/vexley)

set(desktop ${CMAKE_SOURCE_DIR}/resources/desktop)
install(FILES ${desktop}/vexley.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${desktop}/vexley.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
install(FILES ${desktop}/vexley.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${CMAKE_SOURCE_DIR}/doc/man/vexley.1 ${CMAKE_SOURCE_DIR}/doc/man/vexley-cli.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vexley)

# The icon theme's fixed sizes, rendered from the one drawing.
add_executable(vexley-render-icon ${CMAKE_SOURCE_DIR}/cmake/RenderIcon.cpp)
target_link_libraries(vexley-render-icon PRIVATE Qt6::Gui Qt6::Svg)
set(icon_files)
foreach(size 16 22 24 32 48 64 128 256)
  set(png ${CMAKE_BINARY_DIR}/icons/${size}x${size}/vexley.png)
  add_custom_command(OUTPUT ${png}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/icons/${size}x${size}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:vexley-render-icon>
            ${desktop}/vexley.svg ${size} ${png}
    DEPENDS vexley-render-icon ${desktop}/vexley.svg
    COMMENT "Rendering the ${size} pixel icon")
  list(APPEND icon_files ${png})
  install(FILES ${png} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
endforeach()
add_custom_target(vexley_icons ALL DEPENDS ${icon_files})

# Packages: a .deb whose dependencies come from the libraries the files link, and a tarball.
set(CPACK_PACKAGE_NAME vexley)
set(CPACK_PACKAGE_VENDOR "Tamsk")
set(CPACK_PACKAGE_CONTACT "Vexley developers <vexley@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Paint program for raster pictures")
set(CPACK_PACKAGE_DESCRIPTION
  "Vexley paints and edits raster pictures: many pictures at once, eighteen tools, fills in colours,\n gradients, textures and tiles through 23 blend modes, conversions with dithering, seven file formats.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The private folder holds our own libraries, which no other package provides.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR})
# Qt finds its window-system plugins at run time, so shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2, qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_LICENSE "GPL-3.0-or-later")
include(CPack)
