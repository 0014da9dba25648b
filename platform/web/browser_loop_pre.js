// The page that drives the frame loop itself: the program starts once the question is
// answered (page.js), and the browser calls one pass each animation frame.
Module.quorvelDriven = true;
Module.noInitialRun = true;
