# Read by CPack for each generator it runs. The .deb installs under /usr; the .tar.gz
# unpacks into a folder of its own holding bin/, share/, lib/ and include/, run from
# wherever it is put.
if(CPACK_GENERATOR STREQUAL "TGZ")
  set(CPACK_PACKAGING_INSTALL_PREFIX "")
  set(CPACK_SET_DESTDIR OFF)
endif()
