/* The pages' texts in each language, and their lookup. Chinese is the
 * default and is what the pages' HTML itself says; English replaces it when
 * the launcher tells the pages so (window.VeltoLanguage = "en", a script it
 * adds before the page's own; the native texts choose the same way,
 * product/ui_text.h).
 *
 * The table: one line per text, `id: { zh: "...", en: "..." }`. The Chinese
 * text is exactly the one the page shows in Chinese: an element marked with
 * data-text="id" must hold that text in the HTML (the tests compare them).
 *
 * In HTML:
 *   <h2 data-text="allGames">所有游戏</h2>        the element's own text
 *   <label><input type="radio">...<span data-text="x">...</span></label>
 *       (only an element's first own text is replaced: its children stay)
 *   <a title="清除" data-text-title="clear">      an attribute: data-text-title,
 *       data-text-placeholder, data-text-alt
 * In scripts:
 *   AlertBox(uiText("gameExists"));
 *   uiText("libraryKeptAs", fileName)            {0}, {1}... are the arguments
 */

var uiTexts = {
  /* main page: header, menus, lists */
  pageTitle: { zh: "星岚", en: "Velto" },
  myGames: { zh: "我的游戏", en: "My games" },
  addGame: { zh: "添加游戏", en: "Add game" },
  gamePlugins: { zh: "游戏插件", en: "Plug-ins" },
  settings: { zh: "系统设置", en: "Settings" },
  guide: { zh: "使用向导", en: "Guide" },
  searchGames: { zh: "搜索游戏", en: "Search games" },
  clear: { zh: "清除", en: "Clear" },
  feedback: { zh: "反馈", en: "Feedback" },
  menu: { zh: "菜单", en: "Menu" },
  minimise: { zh: "最小化", en: "Minimise" },
  close: { zh: "关闭", en: "Close" },
  checkUpdate: { zh: "检查更新", en: "Updates" },
  makerSite: { zh: "官方网站", en: "Website" },
  recentGames: { zh: "最近玩过的游戏", en: "Recently played" },
  recentEmpty: { zh: "最近还没有玩过游戏，单击游戏图标即可启动", en: "No games played yet. Click a game to start it." },
  allGames: { zh: "所有游戏", en: "All games" },
  allGamesTip: { zh: "拖动图标可以调整顺序，右键图标查看更多操作", en: "Drag to reorder, right-click for more" },
  allEmpty: { zh: "还没有添加游戏，", en: "No games yet. " },
  allEmptyAdd: { zh: "点击这里添加游戏", en: "Click here to add one" },
  allEmptyDrop: { zh: "，或把游戏的图标拖到窗口里", en: ", or drop a game's icon into the window." },
  searchEmpty: { zh: "没有找到名称相符的游戏", en: "No game has a name like that" },
  versionLine: { zh: "成功为您的游戏保驾护航", en: "Looking after your games" },
  runGame: { zh: "运行游戏", en: "Play" },
  rename: { zh: "重命名", en: "Rename" },
  changeIcon: { zh: "修改图标", en: "Set icon" },
  fileLocation: { zh: "文件位置", en: "Location" },
  removeIcon: { zh: "删除图标", en: "Remove" },
  launchSettingsMenu: { zh: "启动设置", en: "Options" },
  stopGame: { zh: "停止游戏", en: "Stop game" },
  viewLog: { zh: "查看日志", en: "View log" },
  copyCommand: { zh: "复制启动命令", en: "Copy command" },
  gameRunningMark: { zh: "运行中", en: "Running" },
  gameRunningAgain: { zh: "游戏正在运行，要再启动一个吗？", en: "The game is running. Start another copy?" },
  gameLogTitle: { zh: "游戏日志", en: "Game log" },
  gameLogEmpty: { zh: "这个游戏还没有日志。", en: "This game has no log yet." },
  commandCopied: { zh: "启动命令已复制。", en: "The start command was copied." },
  createShortcut: { zh: "创建桌面快捷方式", en: "Create desktop shortcut" },
  shortcutCreated: { zh: "已在应用程序菜单中创建快捷方式。", en: "A shortcut was added to the applications menu." },
  shortcutFailed: { zh: "无法创建桌面快捷方式。", en: "The desktop shortcut could not be created." },
  noCommand: { zh: "这个游戏不是直接运行的程序，没有启动命令。", en: "This game is not a program run directly: it has no start command." },

  /* main page: dialogs */
  addTip1: { zh: "1、把游戏的桌面图表拖动到", en: "1. Drag a game's desktop icon onto " },
  addTip1Name: { zh: "\"星岚\"", en: "\"Velto\"" },
  addTip1End: { zh: "来快速添加游戏！", en: " to add it quickly!" },
  addTip2: { zh: "2、使用", en: "2. Or use the " },
  addTip2Button: { zh: "\"添加\"", en: "\"Add\"" },
  addTip2End: { zh: "按钮来选择游戏的exe文件!", en: " buttons to pick the game's .exe file!" },
  addLocalGame: { zh: "添加单机游戏", en: "Local game" },
  addOnlineGame: { zh: "添加网络游戏", en: "Online game" },
  later: { zh: "一会再来", en: "Later" },
  gameName: { zh: "游戏名称：", en: "Game name:" },
  ok: { zh: "确认", en: "OK" },
  giveUp: { zh: "放弃", en: "Cancel" },
  cancel: { zh: "取消", en: "Cancel" },
  closeTitle: { zh: "关闭提示", en: "Closing" },
  closeQuestion: { zh: "您点击了关闭按钮，您是想：", en: "You pressed Close. Do you want to:" },
  hideToTray: { zh: "隐藏到托盘", en: "Hide in the tray" },
  quitNow: { zh: "直接退出", en: "Quit" },
  dontAskAgain: { zh: "不再提醒", en: "Don't ask again" },
  alertTitle: { zh: "提醒", en: "Notice" },

  /* main page: messages */
  libraryUnreadable: {
    zh: "游戏库文件已损坏，无法读取。修复之前无法添加或修改游戏！",
    en: "The game library file is damaged and cannot be read. No games can be added or changed until it is repaired!"
  },
  libraryUnreadableKept: {
    zh: "游戏库文件已损坏，无法读取，原文件已备份为{0}。修复之前无法添加或修改游戏！",
    en: "The game library file is damaged and cannot be read; it was saved as {0}. No games can be added or changed until it is repaired!"
  },
  libraryNotSaved: {
    zh: "游戏库保存失败（磁盘已满或文件夹只读），本次更改未保存！",
    en: "The game library could not be saved (disk full or folder read-only); this change was not saved!"
  },
  gameExists: { zh: "游戏已存在，无法继续添加！", en: "This game is already in the library!" },
  startPlugin: { zh: "是否启动游戏插件？", en: "Start the game's plug-in too?" },
  nameEmpty: { zh: "名称不能空，请填写游戏名称。", en: "The name cannot be empty. Please enter a name." },
  confirmRemove: { zh: "确定要删除该游戏图标？", en: "Remove this game from the list?" },

  /* main page: play time in a game's tooltip */
  playedHoursMinutes: { zh: "已玩 {0} 小时 {1} 分", en: "Played {0} h {1} min" },
  playedHours: { zh: "已玩 {0} 小时", en: "Played {0} h" },
  playedMinutes: { zh: "已玩 {0} 分钟", en: "Played {0} min" },
  playedUnderMinute: { zh: "已玩不到 1 分钟", en: "Played under 1 min" },
  neverPlayed: { zh: "还没有玩过", en: "Not played yet" },
  lastPlayed: { zh: "上次 {0}", en: "last {0}" },
  playedAndLast: { zh: "{0}，{1}", en: "{0}, {1}" },

  /* main page: a game's launch settings */
  launchSettingsTitle: { zh: "启动设置", en: "Launch options" },
  launchArgs: { zh: "启动参数：", en: "Arguments:" },
  launchEnv: { zh: "环境变量：", en: "Environment:" },
  launchWorkDir: { zh: "工作目录：", en: "Run in:" },
  launchWinePrefix: { zh: "Wine 前缀：", en: "Wine prefix:" },
  launchWine: { zh: "Wine 命令：", en: "Wine:" },
  launchHint: { zh: "参数按空格分开，含空格的参数请加引号。", en: "Separate arguments with spaces; quote those with spaces in them." },
  launchEnvHint: { zh: "每行一个，例如 DXVK_HUD=1", en: "One per line, e.g. DXVK_HUD=1" },
  launchDefaultFolder: { zh: "默认：游戏所在目录 {0}", en: "Default: the game's folder {0}" },
  launchDefault: { zh: "默认：{0}", en: "Default: {0}" },
  launchNoWine: { zh: "默认：未找到 Wine", en: "Default: Wine not found" },
  prefixWinecfg: { zh: "Wine 配置", en: "Wine configuration" },
  prefixRun: { zh: "在此前缀中运行程序…", en: "Run a program in this prefix…" },
  prefixDriveC: { zh: "打开 drive_c", en: "Open drive_c" },
  launchBefore: { zh: "启动前命令：", en: "Run before:" },
  launchAfter: { zh: "结束后命令：", en: "Run after:" },
  launchBeforeHint: { zh: "失败或 60 秒内没有结束时不启动游戏", en: "The game does not start when it fails or runs over 60 s" },
  launchSwitches: { zh: "开关：", en: "Switches:" },
  launchWidth: { zh: "宽", en: "Width" },
  launchHeight: { zh: "高", en: "Height" },
  launchFullscreen: { zh: "全屏", en: "Full screen" },
  launchRunner: { zh: "运行器：", en: "Runner:" },
  runnerDefault: { zh: "默认（{0}）", en: "Default ({0})" },
  runnerSystem: { zh: "系统 Wine", en: "System Wine" },
  runnerOther: { zh: "其他：{0}", en: "Other: {0}" },
  gamePreparingMark: { zh: "准备中", en: "Preparing" },
  deletePrefixToo: { zh: "是否同时删除这个游戏的 Wine 前缀？\n{0}", en: "Delete the game's Wine prefix too?\n{0}" },
  winePrefixSetting: { zh: "Wine 前缀：", en: "Wine prefix:" },
  prefixPerGame: { zh: "每个游戏单独的前缀", en: "A prefix for each game" },
  runnerDefaultSetting: { zh: "默认运行器", en: "Default runner" },
  switchDefaultsSetting: { zh: "新游戏的默认开关…", en: "Switches for games added from now on…" },
  switchDefaultsNone: { zh: "（无）", en: "(none)" },
  prefixShared: { zh: "共用一个前缀", en: "One shared prefix" },

  /* main page: favourites, hidden games and the grid's order */
  favorite: { zh: "收藏", en: "Favourite" },
  unfavorite: { zh: "取消收藏", en: "Unfavourite" },
  hideGame: { zh: "隐藏", en: "Hide" },
  unhideGame: { zh: "取消隐藏", en: "Unhide" },
  showHiddenGames: { zh: "显示隐藏的游戏", en: "Show hidden games" },
  sortManual: { zh: "手动排序", en: "My own order" },
  sortName: { zh: "按名称排序", en: "By name" },
  sortLastPlayed: { zh: "按最近玩过排序", en: "By last played" },
  sortPlayTime: { zh: "按游戏时长排序", en: "By play time" },
  sortAdded: { zh: "按添加时间排序", en: "By date added" },
  filterEmpty: { zh: "这里没有游戏", en: "No games here" },
  categories: { zh: "分类", en: "Category" },
  categoryAll: { zh: "全部", en: "All" },
  categoryNone: { zh: "未分类", en: "No category" },
  categoriesMenu: { zh: "分类…", en: "Category…" },
  categoriesTitle: { zh: "分类", en: "Categories" },
  categoriesNone: { zh: "还没有分类，请在下面输入一个。", en: "No categories yet: type one below." },
  categoryNew: { zh: "新分类", en: "New category" },
  categoryAdd: { zh: "添加", en: "Add" },
  categoryRename: { zh: "改名", en: "Rename" },
  categoryRemove: { zh: "删除", en: "Remove" },
  categoryEmpty: { zh: "分类名称不能为空。", en: "The category name cannot be empty." },
  categoryTooLong: { zh: "分类名称不能超过 {0} 个字。", en: "A category name can have at most {0} characters." },
  categoryConfirmRemove: { zh: "确定要删除分类“{0}”？游戏不会被删除。", en: "Remove the category \"{0}\"? Its games stay." },
  listView: { zh: "列表视图", en: "List view" },
  columnName: { zh: "名称", en: "Name" },
  columnPlayTime: { zh: "游戏时长", en: "Played" },
  columnLastPlayed: { zh: "上次玩", en: "Last played" },
  columnCategories: { zh: "分类", en: "Category" },
  columnKind: { zh: "类型", en: "Kind" },
  kindWindows: { zh: "Windows", en: "Windows" },
  kindLinux: { zh: "Linux", en: "Linux" },
  kindDesktop: { zh: "桌面项", en: "Desktop entry" },
  durationHoursMinutes: { zh: "{0} 小时 {1} 分", en: "{0} h {1} min" },
  durationHours: { zh: "{0} 小时", en: "{0} h" },
  durationMinutes: { zh: "{0} 分钟", en: "{0} min" },
  durationUnderMinute: { zh: "不到 1 分钟", en: "under 1 min" },
  categorySeparator: { zh: "、", en: ", " },
  stats: { zh: "统计", en: "Statistics" },
  statsTitle: { zh: "游戏统计", en: "Play statistics" },
  statsTotal: { zh: "总游戏时长：{0}", en: "Played in all: {0}" },
  statsNothing: { zh: "还没有玩过游戏", en: "No games played yet" },
  statsTop: { zh: "玩得最多的游戏", en: "Most played" },
  statsWeeks: { zh: "最近 12 周每周的游戏时长", en: "Play time per week, last 12 weeks" },
  statsHours: { zh: "{0} 小时", en: "{0} h" },
  addTip3: { zh: "3、其他启动器里的游戏：", en: "3. Games of other launchers: " },
  importOthers: { zh: "从其他启动器导入", en: "Import from other launchers" },
  importNone: { zh: "没有找到其他启动器的游戏。", en: "No games of other launchers were found." },
  importFailed: { zh: "无法读取其他启动器的游戏！", en: "The games of other launchers could not be read!" },
  importUnreadable: { zh: "有些游戏库无法读取（{0}），其中的游戏未列出。", en: "Some libraries could not be read ({0}); their games are not listed." },
  sortNotSaved: { zh: "显示方式保存失败（磁盘已满或文件夹只读）！", en: "The view could not be saved (disk full or folder read-only)!" },

  /* main page: "添加文件夹", the games found in a folder */
  addFolder: { zh: "添加文件夹", en: "Add folder" },
  folderScanning: { zh: "正在查找游戏……已查看 {0} 个文件，找到 {1} 个游戏", en: "Looking for games… files seen: {0}, games found: {1}" },
  folderScanDone: { zh: "查找完成：找到 {0} 个游戏", en: "Search done. Games found: {0}" },
  folderScanStopped: { zh: "已停止查找：找到 {0} 个游戏", en: "Search stopped. Games found: {0}" },
  folderScanSkipped: { zh: "，跳过了 {0} 个安装、卸载程序或工具", en: "; installers, uninstallers and tools left out: {0}" },
  folderScanNone: { zh: "这个文件夹里没有找到游戏。请选择游戏所在的文件夹，或用“添加单机游戏”直接选择游戏程序。", en: "No games were found in this folder. Pick the folder your games are in, or choose a game's program with \"Local game\"." },
  folderScanEntryLimit: { zh: "文件太多，只查看了前 {0} 个。", en: "Too many files: only the first {0} were looked at." },
  folderScanFoundLimit: { zh: "游戏太多，只列出前 {0} 个。", en: "Too many games: only the first {0} are listed." },
  folderScanUnreadable: { zh: "有 {0} 个文件夹无法读取，已跳过。", en: "Folders that could not be read, left out: {0}." },
  folderCannotRead: { zh: "无法读取这个文件夹，请重新选择！", en: "This folder cannot be read. Please choose another!" },
  folderGameInLibrary: { zh: "已在游戏库中", en: "Added already" },
  folderSelectAll: { zh: "全选", en: "Select all" },
  folderAddChosen: { zh: "添加选中的游戏", en: "Add selected" },
  folderStopScan: { zh: "停止查找", en: "Stop search" },
  folderNothingChosen: { zh: "请勾选要添加的游戏。", en: "Please tick the games to add." },
  folderAdding: { zh: "正在添加游戏……{0}/{1}", en: "Adding games… {0}/{1}" },
  folderAdded: { zh: "已添加 {0} 个游戏。", en: "Games added: {0}." },
  folderExisted: { zh: "{0} 个游戏已存在，未重复添加。", en: "Already in the library, not added again: {0}." },
  /* a first sentence, then more that end themselves; one more sentence */
  sentenceThenMore: { zh: "{0}。{1}", en: "{0}. {1}" },
  sentenceNext: { zh: "{0}{1}", en: "{0} {1}" },

  /* update check and first run */
  updateFound: { zh: "发现新版本，是否立即升级？", en: "A new version is available. Update now?" },
  noUpdate: { zh: "没有可更新的版本！", en: "You have the latest version!" },
  updaterFetching: { zh: "正在下载更新工具… {0}%", en: "Downloading the updater… {0}%" },
  updaterFetchingStarted: { zh: "正在下载更新工具…", en: "Downloading the updater…" },
  updateChecking: { zh: "正在检查更新，请稍候……", en: "Checking for updates…" },
  updateUnreachable: { zh: "无法连接更新服务器，请检查网络后再试。", en: "The update server cannot be reached. Check the network and try again." },
  offerAutoRun: { zh: "是否需要设置盒子为开机启动？", en: "Start Velto when you log in?" },

  /* settings page */
  startWithSession: { zh: "开机自动运行", en: "Start when I log in" },
  onClose: { zh: "退出设置：", en: "On close:" },
  askEachTime: { zh: "提示框", en: "Ask" },
  onUpdate: { zh: "更新设置：", en: "Updates:" },
  updateAsk: { zh: "提示更新", en: "Ask" },
  updateAuto: { zh: "自动更新", en: "Automatic" },
  updateManual: { zh: "手动更新", en: "Manual" },
  /* load-error page (230): a server's page that could not be loaded */
  loadErrorTitle: { zh: "页面无法打开", en: "The page could not be opened" },
  loadErrorText: { zh: "无法连接服务器，请检查网络后重试。", en: "The server cannot be reached. Check the network and try again." },
  retry: { zh: "重试", en: "Retry" }
};

var uiLanguage = window.VeltoLanguage === "en" ? "en" : "zh";

/* The text `id` in the page's language, {0}, {1}... replaced by the further
 * arguments; an id the table lacks gives itself (a fault the tests catch). */
function uiText(id) {
  var entry = Object.prototype.hasOwnProperty.call(uiTexts, id) ? uiTexts[id] : null;
  var text = entry ? entry[uiLanguage] : String(id);
  var args = arguments;
  return text.replace(/\{(\d+)\}/g, function (all, n) {
    var i = parseInt(n, 10) + 1;
    return i < args.length ? String(args[i]) : all;
  });
}

/* The first text of `element` itself (not of its children) that is not
 * blank. */
function ownTextNode(element) {
  for (var node = element.firstChild; node; node = node.nextSibling) {
    if (node.nodeType === 3 && /\S/.test(node.nodeValue)) return node;
  }
  return null;
}

/* Puts the page's marked texts into its language; in Chinese the page stays
 * exactly as written. */
function translatePage(doc) {
  if (uiLanguage === "zh") return;
  doc.documentElement.lang = "en";
  var marked = doc.querySelectorAll("[data-text]");
  for (var i = 0; i < marked.length; i++) {
    var node = ownTextNode(marked[i]);
    var text = uiText(marked[i].getAttribute("data-text"));
    if (node) node.nodeValue = text;
    else marked[i].appendChild(doc.createTextNode(text));
  }
  var attributes = ["title", "placeholder", "alt"];
  for (var a = 0; a < attributes.length; a++) {
    var withAttribute = doc.querySelectorAll("[data-text-" + attributes[a] + "]");
    for (var j = 0; j < withAttribute.length; j++) {
      withAttribute[j].setAttribute(attributes[a], uiText(withAttribute[j].getAttribute("data-text-" + attributes[a])));
    }
  }
}
