# Sourced by the test scripts: the command that runs a test suite on its own virtual X server.
#
# Every test process of a run shares that one server. By default Xvfb resets itself whenever its
# last client leaves, and a test that connects during the reset either finds no display or dies of
# SIGPIPE on its first request. With GUI and engine tests interleaved, the count of clients falls
# to zero again and again in a run. -noreset keeps the server up for the whole run.
xvfb_run=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")
