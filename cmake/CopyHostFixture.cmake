# Included by the host-script checks: copies the fixture folder FIXTURE to
# WORK afresh (so that every run starts on a new database file) and makes
# its ini files writable.
file(REMOVE_RECURSE ${WORK})
file(COPY ${FIXTURE}/ DESTINATION ${WORK})
file(GLOB conn_files ${WORK}/*.ini)
foreach(f ${conn_files})
  file(CHMOD ${f} PERMISSIONS OWNER_READ OWNER_WRITE)
endforeach()
