/* The close button and the close dialog of the main page. */

function BtnCloseWindow() {
  var exit = window.external.GetConfigString("system", "exit",
      appPath + "config.ini");
  if (exit === "1") {
    window.external.web_HideWindow();
  } else if (exit === "2") {
    window.external.web_CloseWindow();
  } else {
    $("#checkbox_nomes").prop("checked", false);
    $("#closeBox").show();
  }
}

/* "确认" of the close dialog. The choice is stored before the window goes,
 * so that quitting cannot lose it. */
function BtnCloseBox() {
  var choice = $("#closeBox input[name='quit_set']:checked").val();
  $("#closeBox").hide();
  if ($("#checkbox_nomes").prop("checked")) {
    window.external.SetConfigString("system", "exit", choice,
        appPath + "config.ini");
  }
  if (choice === "1") {
    window.external.web_HideWindow();
  } else if (choice === "2") {
    window.external.web_CloseWindow();
  }
}

$(function () {
  $("#btn_closewin").on("click", function () {
    BtnCloseWindow();
    return false;
  });
  $("#closeBox .btn_ok").on("click", function () {
    BtnCloseBox();
    return false;
  });
  $("#closeBox .btn_no, #closeBox .btn_close").on("click", function () {
    $("#closeBox").hide();
    return false;
  });
});
